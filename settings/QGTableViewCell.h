#pragma once

#include <memory>
#include <string>

#include "toolkit/lists/TableViewCell.h"

namespace tk {
class ImageView;
}

// The default row of the list screens: centred white bold text that shrinks
// while a finger presses the row, in place of the platform's highlight.
class QGTableViewCell : public tk::TableViewCell {
  public:
    QGTableViewCell(tk::TableViewCellStyle style, const std::string& reuseIdentifier);

    void setHighlighted(bool highlighted, bool animated) override;

    // Nothing sets it; kept for screens that want a picture behind the text.
    std::shared_ptr<tk::ImageView> backgroundImage() const { return backgroundImage_.lock(); }
    void setBackgroundImage(std::weak_ptr<tk::ImageView> image) {
        backgroundImage_ = std::move(image);
    }

  private:
    std::weak_ptr<tk::ImageView> backgroundImage_;
};
