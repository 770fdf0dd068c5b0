/*
 * Cuts a page's nesting down before layout, in stages that go from cheap to costly. A scan of the
 * raw text first estimates the depth; a page past that estimate is never parsed and comes back as
 * plain words. Otherwise Gumbo builds a tree, one walk checks it against the limits, and only a
 * page that breaks them is written out again from the tree. The tree walks keep their own stacks
 * instead of recursing, so a deep page does not use up the call stack here either.
 */
#include "toolkit/web/HTMLNesting.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <vector>

namespace tk {

namespace {

// Gumbo gives a template its own node type but stores it in v.element like any element, so both
// may be read that way.
bool isElement(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// The node must be a document or an element: other kinds keep different data in the same union,
// and reading children from them would be garbage.
const GumboVector& childrenOf(const GumboNode* node) {
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

bool isTable(const GumboNode* node) {
    return isElement(node) && node->v.element.tag == GUMBO_TAG_TABLE;
}

// Whether any element lies deeper than the limits allow.
bool tooDeep(const GumboNode* root, const NestingLimits& limits) {
    struct Entry {
        const GumboNode* node;
        int depth;
        int tables;
    };
    std::vector<Entry> stack{{root, 0, 0}};
    while (!stack.empty()) {
        Entry entry = stack.back();
        stack.pop_back();
        // Tested before the node's type, so text counts as a level too: text inside an element at
        // depth 256 has depth 257 and makes the page too deep.
        if (entry.depth > limits.elements || entry.tables > limits.tables)
            return true;
        if (entry.node->type != GUMBO_NODE_DOCUMENT && !isElement(entry.node))
            continue;
        const GumboVector& children = childrenOf(entry.node);
        for (unsigned i = 0; i < children.length; ++i) {
            auto* child = static_cast<const GumboNode*>(children.data[i]);
            // A table counts itself, so the outermost one has tables 1 and a ninth one inside
            // eight others has 9, over the default limit of 8.
            stack.push_back({child, entry.depth + 1, entry.tables + (isTable(child) ? 1 : 0)});
        }
    }
    return false;
}

// A quick upper bound on how deep the parser's tree would go, from the tags alone:
// every opening tag but the void ones and those the next sibling closes by itself.
int roughDepth(const std::string& html) {
    // Both the opening and closing tags of these are skipped. Counting them would let
    // "<p>one<p>two" look two levels deep, though the second p closes the first.
    static const char* const notNesting[] = {
        "area",   "base",  "br",  "col", "embed", "hr", "img", "input", "link", "meta", "param",
        "source", "track", "wbr", "p",   "li",    "td", "th",  "tr",    "dt",   "dd",   "option"};
    int depth = 0, deepest = 0;
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        size_t start = at + 1;
        bool closing = start < html.size() && html[start] == '/';
        if (closing)
            ++start;
        size_t end = start;
        while (end < html.size() && std::isalnum(static_cast<unsigned char>(html[end])))
            ++end;
        // A '<' with no letter or digit after it, as in "<!--" or "a < b", opens no tag.
        if (end == start)
            continue;
        std::string name = html.substr(start, end - start);
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        bool nests = std::none_of(std::begin(notNesting), std::end(notNesting),
                                  [&](const char* n) { return name == n; });
        if (!nests)
            continue;
        depth += closing ? -1 : 1;
        // Held at zero so that stray closing tags cannot hide later nesting: "</div></div><div>"
        // gives 1, not -1.
        depth = std::max(depth, 0);
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

void appendEscaped(std::string& out, const char* text) {
    out += escapeHTML(text);
}

// An element Gumbo does not know has no normalized name, so it is taken from the source text:
// "<my:tag a=b>" is narrowed to "my:tag" and written as "my-tag". The source string must still be
// alive at this point, because the piece points into it.
std::string tagName(const GumboNode* node) {
    if (node->v.element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(node->v.element.tag);
    GumboStringPiece piece = node->v.element.original_tag;
    gumbo_tag_from_original_text(&piece);
    std::string name(piece.data ? piece.data : "", piece.length);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            c = '-';
    return name.empty() ? "span" : name;
}

// A parser does not decode entities inside these, so serialize writes their text unescaped, and
// appendText leaves their contents out altogether.
bool isRawText(const GumboNode* element) {
    GumboTag tag = element->v.element.tag;
    return tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_XMP;
}

// The text of a subtree, without its structure.
void appendText(std::string& out, const GumboNode* root) {
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
            node->type == GUMBO_NODE_CDATA) {
            appendEscaped(out, node->v.text.text);
            // Keeps words from neighbouring elements apart: two cells holding "a" and "b" give "a
            // b ", not "ab".
            out += ' ';
        } else if (isElement(node) && !isRawText(node)) {
            const GumboVector& children = node->v.element.children;
            // Pushed last to first, so that they are popped in document order.
            for (unsigned i = children.length; i > 0; --i)
                stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
        }
    }
}

// Walks the tree with one frame for each open element, where next is the child to visit. A next of
// 0 means the start tag is still to be written. Comments match no branch below and are dropped.
std::string serialize(const GumboOutput* output, const NestingLimits& limits) {
    std::string out = "<!DOCTYPE html>";
    struct Frame {
        const GumboNode* node;
        unsigned next;
        int depth;
        int tables;
    };
    std::vector<Frame> stack{{output->document, 0, 0, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboNode* node = frame.node;
        const GumboVector& children = childrenOf(node);
        if (frame.next == 0 && isElement(node)) {
            out += '<' + tagName(node);
            const GumboVector& attributes = node->v.element.attributes;
            for (unsigned i = 0; i < attributes.length; ++i) {
                auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
                std::string name = attribute->name;
                if (name.find_first_of("\"'<>/= ") != std::string::npos)
                    continue;
                out += ' ' + name + "=\"";
                appendEscaped(out, attribute->value);
                out += '"';
            }
            out += '>';
            // At the limit the element keeps its own tags but its contents become text. An element
            // at depth 256, or the eighth table in a chain, is handled so. Setting next to the end
            // makes the block below write the closing tag.
            if (frame.depth >= limits.elements || frame.tables >= limits.tables) {
                for (unsigned i = 0; i < children.length; ++i)
                    appendText(out, static_cast<const GumboNode*>(children.data[i]));
                frame.next = children.length;
            }
        }
        if (frame.next >= children.length) {
            if (isElement(node))
                out += "</" + tagName(node) + '>';
            stack.pop_back();
            continue;
        }
        // next moves on before the push below, which may reallocate the stack and leave frame
        // dangling.
        auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
        if (isElement(child) && isTable(child) && frame.tables >= limits.tables) {
            appendText(out, child);
        } else if (isElement(child)) {
            stack.push_back({child, 0, frame.depth + 1, frame.tables + (isTable(child) ? 1 : 0)});
        } else if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
                   child->type == GUMBO_NODE_CDATA) {
            if (isElement(node) && isRawText(node))
                out += child->v.text.text;
            else
                appendEscaped(out, child->v.text.text);
        }
    }
    return out;
}

}  // namespace

std::string limitNesting(const std::string& html, const NestingLimits& limits) {
    if (roughDepth(html) > limits.roughTags) {
        // The parser's time grows with the square of the depth: past this, only the
        // page's words are shown.
        std::string text = "<!DOCTYPE html><body><p>";
        bool inTag = false;
        for (char c : html) {
            // Neither bracket is copied, so the result holds no tags but those in the opening
            // string.
            if (c == '<')
                inTag = true;
            else if (c == '>')
                inTag = false;
            else if (!inTag)
                text += c == '&' ? std::string("&amp;") : std::string(1, c);
        }
        return text;
    }
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    if (!output)
        return "";
    // A page within the limits is returned byte for byte, not passed through serialize. The result
    // is its own string, so the tree can be freed right after.
    std::string result = tooDeep(output->document, limits) ? serialize(output, limits) : html;
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return result;
}

}  // namespace tk
