/*
 * Keeps a content view stretched over the cell's bounds and stores the highlighted and selected
 * flags; setting a flag draws nothing here, and the default prepareForReuse() leaves both
 * unchanged.
 */
#include "toolkit/lists/CollectionViewCell.h"

namespace tk {

CollectionViewCell::CollectionViewCell(const Rect& frame) : View(frame) {
    contentView_ = std::make_shared<View>(bounds());
    addSubview(contentView_);
}

CollectionViewCell::~CollectionViewCell() = default;

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
}

void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
}

void CollectionViewCell::prepareForReuse() {}

void CollectionViewCell::layoutSubviews() {
    contentView_->setFrame(bounds());
}

}  // namespace tk
