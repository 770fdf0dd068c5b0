/*
 * Holds the built-in style sheet as one string constant. WebDocument.cpp loads it once into a
 * context that its documents share, so a change here affects every page shown through it, and a
 * page's own rules are applied on top of it.
 */
#include "toolkit/web/WebDefaultStyleSheet.h"

namespace tk {

// A raw string that ends only at the CSS delimiter, so quotes and parentheses need no escapes.
// Margins in em follow the element's own font size: h1 is 2em of the body's 16px, or 32px, and its
// 0.67em margin is about 21px. Nested lists lose their outer margins because "ul ul" is more
// specific than "ul". Rows and cells inherit vertical-align, so the "middle" set on thead, tbody
// and tfoot reaches the cells through tr.
const char* const kWebDefaultStyleSheet = R"CSS(
html { display: block; position: relative; }
head, style, script, link, meta, title, template, noscript, param, datalist, base, [hidden] {
    display: none;
}
body {
    display: block; margin: 8px; font-family: sans-serif; font-size: 16px;
    line-height: 1.3; color: black;
}
p, div, article, section, header, footer, main, nav, aside, figure, figcaption, address,
blockquote, form, fieldset, details, summary, hr, pre, ul, ol, dl, dt, dd, li, h1, h2, h3, h4,
h5, h6, center, legend {
    display: block;
}
p, blockquote, figure, dl, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
center { text-align: center; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { font-size: 1em; margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
b, strong, th, dt, legend { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
br { display: block; }
hr { border: 1px inset #aaaaaa; margin-top: 0.5em; margin-bottom: 0.5em; }
ul, ol, menu { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
ol ol, ul ol { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
a:link, a:visited, a { color: #0a60d0; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
input, button, select, textarea { display: inline-block; }
)CSS";

}  // namespace tk
