#pragma once

#include <string>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/GraphicsContext.h"

namespace tk::symbols {

// The toolkit's own symbol artwork, drawn as paths so it is sharp at any
// size. Each symbol has a box of its own aspect ratio (width / height).
bool exists(const std::string& name);
double aspectRatio(const std::string& name);
// Draws the symbol filling `rect`, lines `lineWidth` points wide.
void draw(const std::string& name, GraphicsContext& context, const Rect& rect, const Color& color,
          double lineWidth);

}  // namespace tk::symbols
