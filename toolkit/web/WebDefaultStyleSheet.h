#pragma once

namespace tk {

// The style every page starts from, before its own: block and inline roles of the
// elements, margins, headings, lists, tables, links, and hidden elements.
extern const char* const kWebDefaultStyleSheet;

}  // namespace tk
