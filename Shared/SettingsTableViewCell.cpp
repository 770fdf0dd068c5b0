/*
 * Lays out a settings row as a card holding a horizontal stack of icon, title, filler and right
 * icon, and recolours the card while the row is pressed. Each view accessor makes its view on the
 * first call and then returns the same one, so the constructor, the setters and the repainting go
 * through the accessors and never meet a null view. Highlight and selection changes both end in
 * updateContainerColor(), which compares the combined state with pressed_ and animates only on a
 * real change.
 */
#include "Shared/SettingsTableViewCell.h"

#include "toolkit/controls/ImageView.h"
#include "toolkit/controls/Label.h"
#include "toolkit/lists/LayoutAnchor.h"
#include "toolkit/lists/StackView.h"
#include "toolkit/render/DrawList.h"

namespace {

// A name missing from the catalogue gives white, the resting colour of the card, so without
// "medGray" a press would show no change.
tk::Color catalogue(const char* name) {
    return tk::Color::named(name).value_or(tk::Color::white());
}

}  // namespace

SettingsTableViewCell::SettingsTableViewCell(tk::TableViewCellStyle style,
                                             std::string reuseIdentifier)
    : tk::TableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(tk::Color::clear());
    setAccessoryType(tk::TableViewCellAccessoryType::None);
    // The toolkit's own selection look is switched off because updateContainerColor() paints the
    // pressed state on the card instead.
    setSelectionStyle(tk::TableViewCellSelectionStyle::None);

    auto container = containerView();
    contentView()->addSubview(container);
    auto c = tk::anchors(container);
    auto content = tk::anchors(contentView());
    auto row = stack();
    container->addSubview(row);
    auto s = tk::anchors(row);
    auto icon = iconView();
    auto right = rightIconView();
    auto i = tk::anchors(icon);
    auto r = tk::anchors(right);
    // The container and the row are already in the view tree here, as constraints that tie two
    // views need a common ancestor. The icon sizes are plain constants, so they can be set before
    // the icons join the row. On a row 320 wide the card spans 10 to 310 and the stack 26 to 294.
    tk::LayoutConstraint::activateConstraints({
        c.top.constraintEqualToAnchor(content.top),
        c.bottom.constraintEqualToAnchor(content.bottom),
        c.left.constraintEqualToAnchor(content.left, 10),
        c.right.constraintEqualToAnchor(content.right, -10),
        s.top.constraintEqualToAnchor(c.top),
        s.bottom.constraintEqualToAnchor(c.bottom),
        s.left.constraintEqualToAnchor(c.left, 16),
        s.right.constraintEqualToAnchor(c.right, -16),
        i.width.constraintEqualToConstant(24),
        i.height.constraintEqualToConstant(24),
        r.width.constraintEqualToConstant(12),
        r.height.constraintEqualToConstant(12),
    });
    row->addArrangedSubview(icon);
    row->addArrangedSubview(titleLabel());
    // An empty filler between the title and the right icon, there to take up spare width so that
    // the icon sits at the far end.
    row->addArrangedSubview(std::make_shared<tk::View>());
    row->addArrangedSubview(right);
}

const std::shared_ptr<tk::View>& SettingsTableViewCell::containerView() {
    if (!containerView_) {
        containerView_ = std::make_shared<tk::View>();
        containerView_->setBackgroundColor(tk::Color::white());
        // The radius shows only on the corners that setCornersForRow() leaves in the layer's mask.
        containerView_->layer().setCornerRadius(kCornerRadius);
    }
    return containerView_;
}

const std::shared_ptr<tk::StackView>& SettingsTableViewCell::stack() {
    if (!stack_) {
        stack_ = std::make_shared<tk::StackView>();
        stack_->setAxis(tk::LayoutConstraintAxis::Horizontal);
        stack_->setSpacing(11);
    }
    return stack_;
}

const std::shared_ptr<tk::ImageView>& SettingsTableViewCell::iconView() {
    if (!iconView_) {
        iconView_ = std::make_shared<tk::ImageView>();
        iconView_->setContentMode(tk::ContentMode::ScaleAspectFit);
        iconView_->setTintColor(catalogue("logo"));
    }
    return iconView_;
}

const std::shared_ptr<tk::Label>& SettingsTableViewCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<tk::Label>();
        titleLabel_->setFont(tk::Font::named("Poppins-Medium", 16));
        // Titles in longer languages shrink a little rather than lose their end.
        titleLabel_->setAdjustsFontSizeToFitWidth(true);
        titleLabel_->setMinimumScaleFactor(0.75);
    }
    return titleLabel_;
}

const std::shared_ptr<tk::ImageView>& SettingsTableViewCell::rightIconView() {
    if (!rightIconView_) {
        rightIconView_ = std::make_shared<tk::ImageView>();
        rightIconView_->setContentMode(tk::ContentMode::ScaleAspectFit);
        rightIconView_->setTintColor(catalogue("icon"));
    }
    return rightIconView_;
}

void SettingsTableViewCell::setTitle(const std::string& title) {
    title_ = title;
    titleLabel()->setText(title);
}

void SettingsTableViewCell::setIcon(tk::ImageRef icon) {
    icon_ = std::move(icon);
    // Passes the member, not the parameter, which has just been moved from.
    iconView()->setImage(icon_);
}

void SettingsTableViewCell::setRightIcon(tk::ImageRef icon) {
    rightIcon_ = std::move(icon);
    rightIconView()->setImage(rightIcon_);
}

unsigned SettingsTableViewCell::cornersForRow(int row, int rows) {
    using namespace tk::render;
    // Has to come first: a single row is both first and last, and the next test would round only
    // its top. With three rows, row 0 gets the top pair, row 1 none and row 2 the bottom pair.
    if (rows <= 1)
        return kAllCorners;
    if (row == 0)
        return kTopLeft | kTopRight;
    if (row == rows - 1)
        return kBottomLeft | kBottomRight;
    return 0;
}

void SettingsTableViewCell::setCornersForRow(int row, int rows) {
    // The mask stays until the next call, so a row view reused at another position needs this
    // again, or it keeps the corners of its old place.
    containerView()->layer().setMaskedCorners(cornersForRow(row, rows));
}

void SettingsTableViewCell::setHighlighted(bool highlighted, bool animated) {
    // The base class goes first, because updateContainerColor() reads the new state back through
    // isHighlighted() and isSelected().
    tk::TableViewCell::setHighlighted(highlighted, animated);
    updateContainerColor();
}

void SettingsTableViewCell::setSelected(bool selected, bool animated) {
    tk::TableViewCell::setSelected(selected, animated);
    updateContainerColor();
}

void SettingsTableViewCell::updateContainerColor() {
    bool pressed = isHighlighted() || isSelected();
    // When a highlighted row also becomes selected, the combined state stays true and no second
    // fade starts. pressed_ begins false, which matches the white the card is made with.
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    auto container = containerView();
    tk::Color color = pressed ? catalogue("medGray") : tk::Color::white();
    tk::View::animate(0.3, [container, color] { container->setBackgroundColor(color); });
}
