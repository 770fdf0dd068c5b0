#pragma once

#include <memory>

#include "toolkit/lists/CollectionViewCell.h"

class OutlinedLabel;
class PickerGame;
namespace tk {
class Label;
}

// One card of the picker: a rounded, shadowed container in the game's
// colour with the outlined title and the subtitle under it.
class GamePickerCell : public tk::CollectionViewCell {
  public:
    explicit GamePickerCell(const tk::Rect& frame);

    void configure(PickerGame& game);
    // Pressing shrinks the card a little and tightens its shadow.
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

    const std::shared_ptr<OutlinedLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<tk::Label>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<tk::View>& containerView() const { return containerView_; }

  private:
    void setupViews();

    std::shared_ptr<OutlinedLabel> titleLabel_;
    std::shared_ptr<tk::Label> subtitleLabel_;
    std::shared_ptr<tk::View> containerView_;
};
