#pragma once

#include <memory>
#include <string>

#include "toolkit/ui/View.h"

namespace tk {

// An item of a collection: a content view, and the highlighted and selected
// states the collection sets as a finger presses and lifts. Subclasses
// override setHighlighted / setSelected for their own feedback.
class CollectionViewCell : public View {
  public:
    explicit CollectionViewCell(const Rect& frame = {});
    ~CollectionViewCell() override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<View>& contentView() const { return contentView_; }

    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);

    // Called before the cell is handed out again for another item.
    virtual void prepareForReuse();

    void layoutSubviews() override;

  private:
    friend class CollectionView;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    bool highlighted_ = false;
    bool selected_ = false;
};

}  // namespace tk
