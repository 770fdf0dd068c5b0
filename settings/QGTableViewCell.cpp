/*
 * Sets the label's look once, at construction, and answers presses by scaling that label rather
 * than tinting the cell.
 */
#include "settings/QGTableViewCell.h"

#include "toolkit/controls/Label.h"
#include "toolkit/ui/Animation.h"
#include "toolkit/ui/Font.h"

QGTableViewCell::QGTableViewCell(tk::TableViewCellStyle style, const std::string& reuseIdentifier)
    : tk::TableViewCell(style, reuseIdentifier) {
    auto& label = textLabel();
    label->setTextColor(tk::Color::white());
    label->setTextAlignment(tk::TextAlignment::Center);
    label->setFont(tk::Font::named("Rubik-Bold", 30));
    setSelectionStyle(tk::TableViewCellSelectionStyle::None);
}

void QGTableViewCell::setHighlighted(bool highlighted, bool animated) {
    (void)animated;
    // The platform's grey highlight is replaced, not added to.
    auto label = textLabel();
    // Touches stay allowed during the 0.2 seconds, so a quick release need not wait for the shrink
    // to finish.
    tk::View::animate(0.2, 0, tk::kAnimationOptionAllowUserInteraction, [label, highlighted] {
        // Each call sets the scale outright, so repeats do not add up.
        label->setTransform(highlighted ? tk::AffineTransform::makeScale(0.8, 0.8)
                                        : tk::AffineTransform::identity());
    });
}
