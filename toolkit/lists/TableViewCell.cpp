/*
 * Builds a table row from subviews that are mostly created on demand, and keeps them in step with
 * the row's state. Setters record the new state and hand over to updateAccessory, which chooses
 * and tints the standard glyph, or to updateSelectionBackground, which fades a grey view behind
 * the content. Final frames are worked out in layoutSubviews, so a change that affects geometry
 * has to request layout.
 */
#include "toolkit/lists/TableViewCell.h"

#include <algorithm>

namespace tk {

namespace {
const Color kSelectedGray{0.82, 0.82, 0.84};
const Color kChevronGray{0.77, 0.77, 0.79};
}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, kDefaultHeight}),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
    setClipsToBounds(true);
    contentView_ = std::make_shared<View>(bounds());
    addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

const std::shared_ptr<Label>& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    if (view == accessoryView_)
        return;
    // The old view may have been given another parent meanwhile, so it is detached only while it
    // still belongs to this cell.
    if (accessoryView_ && accessoryView_->superview() == this)
        accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_)
        addSubview(accessoryView_);
    updateAccessory();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    updateAccessory();
}

void TableViewCell::setTintColor(std::optional<Color> color) {
    tint_ = color;
    updateAccessory();
}

void TableViewCell::updateAccessory() {
    // A custom view wins over the type, but the type stays stored, so clearing the view brings the
    // glyph back.
    bool standard = !accessoryView_ && accessoryType_ != TableViewCellAccessoryType::None;
    if (!standard) {
        // The image view is kept for later use. layoutSubviews therefore looks at its superview,
        // not at the pointer, to see whether it takes up room.
        if (standardAccessory_)
            standardAccessory_->removeFromSuperview();
        setNeedsLayout();
        return;
    }
    if (!standardAccessory_) {
        standardAccessory_ = std::make_shared<ImageView>();
        standardAccessory_->setContentMode(ContentMode::ScaleAspectFit);
    }
    // Every type except None and Checkmark gets the chevron, DetailDisclosureButton included.
    bool check = accessoryType_ == TableViewCellAccessoryType::Checkmark;
    standardAccessory_->setImage(
        Image::systemImageNamed(check ? "checkmark" : "chevron.right", 14, SymbolWeight::Semibold));
    // The chevron is a quiet grey unless the row is given a tint.
    standardAccessory_->setTintColor(tint_   ? *tint_
                                     : check ? inheritedTintColor(*this)
                                             : kChevronGray);
    if (standardAccessory_->superview() != this)
        addSubview(standardAccessory_);
    setNeedsLayout();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    updateSelectionBackground(animated);
}

void TableViewCell::setSelected(bool selected, bool animated) {
    selected_ = selected;
    updateSelectionBackground(animated);
}

void TableViewCell::updateSelectionBackground(bool animated) {
    // Both states share one background, so lifting the finger from a selected row leaves it grey.
    bool show = (highlighted_ || selected_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    if (show && !selectedBackground_) {
        selectedBackground_ = std::make_shared<View>(bounds());
        selectedBackground_->setBackgroundColor(kSelectedGray);
        selectedBackground_->setUserInteractionEnabled(false);
        // Starts transparent so that the first animated change has something to fade from.
        selectedBackground_->setAlpha(0);
    }
    if (!selectedBackground_)
        return;
    if (show && selectedBackground_->superview() != this)
        insertSubviewBelow(selectedBackground_, contentView_.get());
    // The closure owns the view and does not capture the cell, so it stays valid even if it
    // outlives the cell.
    auto bg = selectedBackground_;
    auto change = [bg, show] { bg->setAlpha(show ? 1 : 0); };
    if (animated)
        View::animate(0.25, change);
    else
        View::performWithoutAnimation(change);
}

void TableViewCell::prepareForReuse() {
    // The flags are written directly, so subclass overrides of the setters do not run here. Label,
    // accessory and tint carry over to the next row.
    highlighted_ = selected_ = false;
    updateSelectionBackground(false);
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    double right = b.width();
    View* accessory = accessoryView_ ? accessoryView_.get()
                      : standardAccessory_ && standardAccessory_->superview() == this
                          ? standardAccessory_.get()
                          : nullptr;
    if (accessory) {
        Size s = accessory->bounds().size;
        // The glyph follows its image's size. A custom view keeps its own size and is asked for an
        // intrinsic one only when both sides are zero.
        if (accessory == standardAccessory_.get()) {
            s = standardAccessory_->intrinsicContentSize();
        } else if (s.width == 0 && s.height == 0) {
            if (auto* sizing = dynamic_cast<IntrinsicContentSizing*>(accessory))
                s = sizing->intrinsicContentSize();
            s = {std::max(0.0, s.width), std::max(0.0, s.height)};
        }
        // In a cell 320 wide, an accessory 20 wide sits at x = 284 and the content view ends at
        // 276.
        double x = b.width() - kMargin - s.width;
        accessory->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
        right = x - 8;
    }
    contentView_->setFrame({0, 0, std::max(0.0, right), b.height()});
    if (selectedBackground_)
        selectedBackground_->setFrame(b);
    if (textLabel_) {
        Rect c = contentView_->bounds();
        // The content view already stops 8 short of an accessory, so the right margin is needed
        // only without one.
        double trailing = accessory ? 0 : kMargin;
        textLabel_->setFrame(
            {kMargin, 0, std::max(0.0, c.width() - kMargin - trailing), c.height()});
    }
    if (separator_)
        separator_->setFrame({kMargin, b.height() - 0.5, b.width() - kMargin, 0.5});
}

}  // namespace tk
