/*
 * Replaces the label's own text drawing: the fill is fixed to white and the outline comes from the
 * two public fields, while text, font and alignment are read from the label at each draw.
 */
#include "games/OutlinedLabel.h"

#include "toolkit/controls/TextLayout.h"

OutlinedLabel::OutlinedLabel() = default;

OutlinedLabel::OutlinedLabel(const tk::Rect& frame) : tk::Label(frame) {}

void OutlinedLabel::drawTextInRect(tk::GraphicsContext& context, const tk::Rect& rect) {
    tk::TextAttributes attributes;
    attributes.strokeColor = outlineColor;
    attributes.foregroundColor = tk::Color::white();
    // Negative: the glyphs are filled as well as outlined.
    attributes.strokeWidth = -outlineWidth;
    // A font with an empty name counts as not set and gives way to Rubik-Bold at size 36.
    attributes.font = font().name().empty() ? tk::Font::named("Rubik-Bold", 36) : font();
    tk::AttributedText outlined(text().value_or(""), attributes);
    tk::TextLayoutOptions options;
    options.font = *attributes.font;
    options.alignment = textAlignment();
    options.width = rect.width();
    tk::TextLayout(outlined, options).draw(context, rect);
}
