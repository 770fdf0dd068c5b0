/*
 * Bounds what an HTML page can cost the layout engine. limitPage first scans the raw text, for tag
 * nesting and then for a point to cut at, and only then parses it with Gumbo. A survey walks the
 * parsed tree, adding up costs, planning each table it meets and collecting the base address and
 * style sheet links. If the page was truncated or the survey found a limit broken, Writer walks
 * the same tree again and writes it out, spending the budget as it goes and following the survey's
 * table plans. Survey and Writer must charge alike, and both need the tree and the HTML text
 * alive.
 */
#include "toolkit/web/HTMLLimits.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

namespace tk {

namespace {

// Gumbo keeps a template's data in v.element just as an element's. Nodes that fail this test hold
// another member of the union, so v.element must not be read from them.
bool isElement(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// Comments also carry v.text but are left out here, so the survey charges them a flat 1 and Writer
// drops them.
bool isTextual(const GumboNode* node) {
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
           node->type == GUMBO_NODE_CDATA;
}

// Only for the document and elements: text nodes have no child vector in their union member.
const GumboVector& childrenOf(const GumboNode* node) {
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

const GumboNode* childAt(const GumboVector& children, unsigned i) {
    return static_cast<const GumboNode*>(children.data[i]);
}

// Tests the type before the tag, so it may be asked of a node of any type.
bool is(const GumboNode* node, GumboTag tag) {
    return isElement(node) && node->v.element.tag == tag;
}

bool isCell(const GumboNode* node) {
    return is(node, GUMBO_TAG_TD) || is(node, GUMBO_TAG_TH);
}

// The parser takes the content of these elements literally, so it has to be written back without
// entities. The argument must be an element.
bool isRawText(const GumboNode* element) {
    GumboTag tag = element->v.element.tag;
    return tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_XMP;
}

// A span as the layout engine reads it (the leading digits), saturating.
long spanValue(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    // The sign is read but not refused: "-3" gives -3, while "abc" and an empty value give 0.
    // These are all below 1, which callers treat as out of range.
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // Capping after every digit keeps the value at 2^40 or less, so the next multiplication by ten
    // still fits a 64-bit long however many digits follow.
    long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        value = std::min(value * 10 + (*text - '0'), 1L << 40);
    return negative ? -value : value;
}

// A missing attribute counts as 1 and others are clamped: with a limit of 1000, "0" gives 1 and
// "5000" gives 1000. The result is therefore at least 1, and planTable can convert it to size_t.
long spanOf(const GumboNode* cell, const char* name, long limit) {
    const GumboAttribute* attribute = gumbo_get_attribute(&cell->v.element.attributes, name);
    return attribute ? std::clamp(spanValue(attribute->value), 1L, limit) : 1;
}

// The rows of a table in order: its own and those of its head, bodies and foot.
template <typename Visit>
void forEachRow(const GumboNode* table, Visit visit) {
    // Looks only at direct children and one level of sections, so the rows of a table nested in a
    // cell are left to that table's own plan.
    const GumboVector& children = table->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const GumboNode* child = childAt(children, i);
        if (is(child, GUMBO_TAG_TR)) {
            visit(child);
        } else if (is(child, GUMBO_TAG_TBODY) || is(child, GUMBO_TAG_THEAD) ||
                   is(child, GUMBO_TAG_TFOOT)) {
            const GumboVector& rows = child->v.element.children;
            for (unsigned j = 0; j < rows.length; ++j)
                if (is(childAt(rows, j), GUMBO_TAG_TR))
                    visit(childAt(rows, j));
        }
    }
}

// How much of a table whose grid is over the limit is kept: its cells lose their
// spans, then rows and cells past the limit go.
struct TablePlan {
    size_t rows = 0;
    size_t columns = 0;
    size_t keptRows = 0;
    size_t keptCells = 0;
    // Set when the grid is over the limit. Spans are then dropped even if all rows and cells are
    // kept.
    bool cut = false;

    // What the grid costs the layout budget: a cell of the grid is far smaller than an
    // element, but a page of many wide tables adds up.
    size_t cost() const {
        // A cut table is charged for what is kept of it, any other for its full grid: 100 rows by
        // 80 columns is 8000 cells, or 1000 units at 8 cells a unit. Grids under 8 cells cost
        // nothing.
        return (cut ? keptRows * keptCells : rows * columns) / PageLimits::kGridCellsPerUnit;
    }
};

// A table's grid as the layout engine would allocate it, and what is kept of it when it
// is too large.
TablePlan planTable(const GumboNode* table, const PageLimits& limits) {
    size_t rows = 0, widestSpans = 0, widestCells = 0, spannedDown = 0;
    forEachRow(table, [&](const GumboNode* row) {
        ++rows;
        size_t spans = 0, cells = 0;
        const GumboVector& children = row->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const GumboNode* cell = childAt(children, i);
            if (!isCell(cell))
                continue;
            ++cells;
            size_t colspan = size_t(spanOf(cell, "colspan", limits.colspan));
            // Added for good, not taken off again once the spanned rows are past, so the column
            // count errs on the high side.
            spans += colspan;
            // A cell spanning rows below pushes their cells to the right.
            if (spanOf(cell, "rowspan", limits.rowspan) > 1)
                spannedDown += colspan;
        }
        widestSpans = std::max(widestSpans, spans);
        widestCells = std::max(widestCells, cells);
    });
    // The widest row and the spanning cells may belong to different rows; adding them allows for
    // the worst case, where they meet.
    size_t columns = widestSpans + spannedDown;
    TablePlan plan{rows, columns, rows, widestCells, false};
    // Dividing the limit avoids the product rows times columns, which could overflow. With 100000
    // cells allowed, a table of 500 rows may have up to 200 columns.
    if (rows == 0 || columns <= limits.tableCells / rows)
        return plan;
    plan.cut = true;
    // Without spans the grid is rows by widestCells. 500 rows of 10 cells, each with colspan 100,
    // are over the limit at 1000 columns but fit at 10, so they all stay. 2000 rows of 200 cells
    // do not fit: the cells stay and the rows drop to 100000 / 200 = 500.
    if (widestCells == 0 || rows > limits.tableCells / widestCells) {
        plan.keptCells = std::min(widestCells, limits.tableCells);
        plan.keptRows =
            std::max<size_t>(1, limits.tableCells / std::max<size_t>(plan.keptCells, 1));
    }
    return plan;
}

// The nodes the layout engine makes of a text: one for each word and each run of
// blanks between words.
size_t runsIn(const char* text) {
    size_t runs = 0;
    // Neither 0 nor 1, so the first character starts a run whichever kind it is: "two words"
    // counts 3, and an empty text 0.
    int last = -1;
    for (const char* c = text; *c; ++c) {
        // The cast matters for bytes of 0x80 and up: isspace is undefined for a negative char.
        int blank = std::isspace(static_cast<unsigned char>(*c)) ? 1 : 0;
        runs += blank != last;
        last = blank;
    }
    return runs;
}

// Appends as many runs of `text` as `left` allows, escaped; false when it was cut.
bool appendRuns(std::string& out, const char* text, size_t& left) {
    int last = -1;
    const char* c = text;
    for (; *c; ++c) {
        int blank = std::isspace(static_cast<unsigned char>(*c)) ? 1 : 0;
        if (blank != last) {
            // Stops at the first character of the run that can't be paid for, so no word is split.
            // With 3 left, "one two three" is written as "one two". A text that uses up the budget
            // exactly still counts as whole.
            if (left == 0)
                break;
            --left;
            last = blank;
        }
    }
    out += escapeHTML(std::string(text, size_t(c - text)));
    return *c == '\0';
}

// What one walk of the tree found: the totals to hold against the limits, and the plans Writer
// needs. The keys of the table map point into the parser's tree and are valid only as long as it
// is.
struct Survey {
    std::string base;
    std::vector<std::string> styleSheets;
    bool tooDeep = false;
    bool spansOutOfRange = false;
    size_t cost = 0;
    size_t styleBytes = 0;
    std::map<const GumboNode*, TablePlan> tables;
    bool tablesCut = false;

    // A total equal to its limit still passes. When this holds and nothing was truncated,
    // limitPage returns the HTML unchanged.
    bool withinLimits(const PageLimits& limits) const {
        return !tooDeep && !spansOutOfRange && !tablesCut && cost <= limits.budget &&
               styleBytes <= limits.styleBytes;
    }
};

// Spaces around both list and word make it match whole words: "Alternate StyleSheet" has
// "stylesheet", "stylesheets" has not. Only the list is lowercased, so the word must be given in
// lower case.
bool hasWord(std::string list, const std::string& word) {
    for (char& c : list)
        c = std::isspace(static_cast<unsigned char>(c))
                ? ' '
                : char(std::tolower(static_cast<unsigned char>(c)));
    return (" " + list + " ").find(" " + word + " ") != std::string::npos;
}

// Takes the addresses as std::string copies, so they outlive the parser's tree. An element without
// an href gives nothing.
void noteResources(const GumboNode* element, Survey& found) {
    const GumboVector* attributes = &element->v.element.attributes;
    const GumboAttribute* href = gumbo_get_attribute(attributes, "href");
    if (!href)
        return;
    if (is(element, GUMBO_TAG_BASE) && found.base.empty())
        found.base = href->value;
    const GumboAttribute* rel = gumbo_get_attribute(attributes, "rel");
    if (is(element, GUMBO_TAG_LINK) && rel && hasWord(rel->value, "stylesheet"))
        found.styleSheets.push_back(href->value);
}

Survey survey(const GumboNode* root, const PageLimits& limits) {
    Survey found;
    struct Entry {
        const GumboNode* node;
        int depth;
        int tables;
    };
    // The pending nodes are kept on the heap rather than by recursion, as the tree may be
    // thousands of levels deep.
    std::vector<Entry> stack{{root, 0, 0}};
    while (!stack.empty()) {
        Entry entry = stack.back();
        stack.pop_back();
        const GumboNode* node = entry.node;
        // The document is depth 0, and text counts as a level too: text inside an element at depth
        // 256 lies at 257 and is too deep. Writer turns to plain text at the same place.
        if (entry.depth > limits.elements || entry.tables > limits.tables)
            found.tooDeep = true;
        if (isTextual(node)) {
            found.cost += runsIn(node->v.text.text);
            continue;
        }
        if (node->type != GUMBO_NODE_DOCUMENT && !isElement(node)) {
            ++found.cost;
            continue;
        }
        if (isElement(node)) {
            found.cost += PageLimits::kElementCost;
            // Checked on every element, not just on cells, as Writer clamps these attributes
            // wherever they stand.
            for (const char* name : {"colspan", "rowspan"}) {
                long limit = name[0] == 'c' ? limits.colspan : limits.rowspan;
                if (auto* a = gumbo_get_attribute(&node->v.element.attributes, name)) {
                    long span = spanValue(a->value);
                    found.spansOutOfRange |= span < 1 || span > limit;
                }
            }
            if (is(node, GUMBO_TAG_TABLE)) {
                TablePlan plan = planTable(node, limits);
                found.tablesCut |= plan.cut;
                found.cost += plan.cost();
                found.tables[node] = plan;
            }
            noteResources(node, found);
            if (isRawText(node)) {
                // Style text has its own allowance in bytes and is not counted in words. The
                // content of raw elements is not walked any further.
                if (is(node, GUMBO_TAG_STYLE))
                    for (unsigned i = 0; i < node->v.element.children.length; ++i)
                        if (isTextual(childAt(node->v.element.children, i)))
                            found.styleBytes +=
                                std::strlen(childAt(node->v.element.children, i)->v.text.text);
                continue;
            }
        }
        const GumboVector& children = childrenOf(node);
        for (unsigned i = 0; i < children.length; ++i) {
            const GumboNode* child = childAt(children, i);
            // The table count includes the child itself, so a table directly under the document's
            // body has 1.
            stack.push_back({child, entry.depth + 1, entry.tables + (is(child, GUMBO_TAG_TABLE))});
        }
    }
    return found;
}

// A quick upper bound on how deep the parser's tree would go, from the tags alone:
// every opening tag but the void ones and those the next sibling closes by itself.
int roughDepth(const std::string& html) {
    static const char* const notNesting[] = {
        "area",   "base",  "br",  "col", "embed", "hr", "img", "input", "link", "meta", "param",
        "source", "track", "wbr", "p",   "li",    "td", "th",  "tr",    "dt",   "dd",   "option"};
    // The depth follows tag names alone, without matching a closing tag to its opening one.
    int depth = 0, deepest = 0;
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        size_t start = at + 1;
        bool closing = start < html.size() && html[start] == '/';
        if (closing)
            ++start;
        size_t end = start;
        while (end < html.size() && std::isalnum(static_cast<unsigned char>(html[end])))
            ++end;
        // Passes over "<!DOCTYPE", "<!--" and a lone "<", which have no name after them.
        if (end == start)
            continue;
        std::string name = html.substr(start, end - start);
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        bool nests = std::none_of(std::begin(notNesting), std::end(notNesting),
                                  [&](const char* n) { return name == n; });
        // Skips the closing tags of these names as well; otherwise "</p>" would take off a level
        // that "<p>" never added. "<div><p><b></b></p></div>" comes to 2.
        if (!nests)
            continue;
        depth += closing ? -1 : 1;
        // Stray closing tags earn no credit for later: "</b></b><b>" still reaches 1.
        depth = std::max(depth, 0);
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

// Where the HTML may be cut before parsing, with room to spare, so that a page of a
// million tags or words costs the parser no more than the budget: past twice the
// budget, counting tags and runs of text or blanks as the budget does; at a
// character's start.
size_t roughEnd(const std::string& html, size_t budget) {
    size_t counted = 0;
    int last = -1;  // blank or not, in text; -1 in a tag
    for (size_t i = 0; i < html.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(html[i]);
        if (c == '<') {
            // Only opening tags are charged, by a letter right after the "<"; closing tags and
            // comments are free.
            if (i + 1 < html.size() && std::isalpha(static_cast<unsigned char>(html[i + 1])))
                counted += PageLimits::kElementCost;
            last = -1;
        } else if (c == '>') {
            // A value that is neither blank nor word, so the first character after a tag starts a
            // new run.
            last = 2;
        } else if (last != -1) {
            int blank = std::isspace(c) ? 1 : 0;
            counted += blank != last;
            last = blank;
        }
        // With a budget of 64000 the mark is 128000 units, which 32000 opening tags just reach.
        // The next one goes past it, and the cut falls right before its "<".
        if (counted > 2 * budget) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character; going back to its first byte
            // avoids handing the parser half of one.
            while (i > 0 && (static_cast<unsigned char>(html[i]) & 0xC0) == 0x80)
                --i;
            return i;
        }
    }
    return html.size();
}

// For a tag Gumbo doesn't know, the name is taken from the source text, so the HTML given to the
// parser must still exist. Characters that might end or break a tag become hyphens: "o:p" is
// written "o-p". Opening and closing tags both come through here and so agree.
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

// Writes the document back within the limits the survey found it broke.
class Writer {
  public:
    // Keeps references to the survey and the limits, which must outlive it.
    Writer(const Survey& survey, const PageLimits& limits)
        : survey_(survey), limits_(limits), left_(limits.budget), styleLeft_(limits.styleBytes) {}

    // Good for one call, as the output is moved out and the budgets are spent. Each round either
    // handles one child of the top frame or closes that frame. Once full_ is set no more children
    // are taken, but the frames still open are closed one by one, so the output stays balanced.
    std::string write(const GumboOutput* output) {
        out_ = "<!DOCTYPE html>";
        std::vector<Frame> stack{{output->document, 0, 0, 0, -1, 0}};
        while (!stack.empty()) {
            // Valid only until the push at the end of the loop, which may move the frames; each
            // round takes it anew.
            Frame& frame = stack.back();
            const GumboNode* node = frame.node;
            const GumboVector& children = childrenOf(node);
            // True once for each element: taking a child advances next, and an element without
            // children is closed in this same round.
            if (frame.next == 0 && isElement(node)) {
                open(node, frame.table);
                // An element at the limit keeps its own tags, but everything below it becomes
                // text. Moving next to the end makes the check that follows close it.
                if (frame.depth >= limits_.elements || frame.tables >= limits_.tables) {
                    for (unsigned i = 0; i < children.length; ++i)
                        appendText(childAt(children, i));
                    frame.next = children.length;
                }
            }
            if (full_ || frame.next >= children.length) {
                if (isElement(node))
                    out_ += "</" + tagName(node) + '>';
                stack.pop_back();
                continue;
            }
            const GumboNode* child = childAt(children, frame.next++);
            if (isTextual(child)) {
                if (isElement(node) && is(node, GUMBO_TAG_STYLE))
                    appendStyle(child->v.text.text);
                else if (isElement(node) && isRawText(node))
                    out_ += child->v.text.text;
                else
                    full_ = !appendRuns(out_, child->v.text.text, left_);
                continue;
            }
            // Comments go here. keep counts the row or cell it is asked about, so it must be
            // called once for each child.
            if (!isElement(child) || !keep(child, frame))
                continue;
            if (left_ < PageLimits::kElementCost) {
                full_ = true;
                continue;
            }
            // Paid before the child is opened, so an element that can't be afforded leaves no tag
            // behind.
            left_ -= PageLimits::kElementCost;
            if (is(child, GUMBO_TAG_TABLE) && frame.tables >= limits_.tables) {
                appendText(child);
                continue;
            }
            // Passed down to all descendants, until a nested table brings its own entry. That
            // keeps the rows of an inner table from being counted against the outer one.
            int table = frame.table;
            if (is(child, GUMBO_TAG_TABLE)) {
                auto plan = survey_.tables.find(child);
                size_t cost = plan == survey_.tables.end() ? 0 : plan->second.cost();
                // The grid is charged on top of the element itself; a table whose grid can't be
                // paid for is left out and ends the page's content.
                if (left_ < cost) {
                    full_ = true;
                    continue;
                }
                left_ -= cost;
                bool cut = plan != survey_.tables.end() && plan->second.cut;
                tables_.push_back({cut ? &plan->second : nullptr, 0});
                table = int(tables_.size() - 1);
            }
            stack.push_back({child, 0, frame.depth + 1,
                             frame.tables + (is(child, GUMBO_TAG_TABLE) ? 1 : 0), table, 0});
        }
        return std::move(out_);
    }

  private:
    // An element being written: next is the child to take up, depth and tables count the levels
    // down to it, and cells counts the cells kept so far when it is a row.
    struct Frame {
        const GumboNode* node;
        unsigned next;
        int depth;
        int tables;
        int table;  // the nearest table's entry in tables_, or -1
        size_t cells;
    };
    struct Table {
        const TablePlan* plan;  // null when its grid is within the limit
        // Rows met so far, over head, bodies and foot together, in the order of the page.
        size_t rows;
    };

    const TablePlan* planOf(int table) const { return table < 0 ? nullptr : tables_[table].plan; }

    // Rows and cells past what a large table keeps are left out.
    bool keep(const GumboNode* child, Frame& parent) {
        const TablePlan* plan = planOf(parent.table);
        if (!plan)
            return true;
        // Counts a row even when it is refused; rows are kept from the top.
        if (is(child, GUMBO_TAG_TR))
            return tables_[parent.table].rows++ < plan->keptRows;
        // The count lives in the row's frame, so each row starts again from 0.
        if (isCell(child) && is(parent.node, GUMBO_TAG_TR))
            return parent.cells++ < plan->keptCells;
        return true;
    }

    void open(const GumboNode* node, int table) {
        out_ += '<' + tagName(node);
        const GumboVector& attributes = node->v.element.attributes;
        for (unsigned i = 0; i < attributes.length; ++i) {
            auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
            std::string name = attribute->name;
            // Names are written without escaping, so one holding a quote, bracket, slash, equals
            // sign or space would be read back as something else. It is left out.
            if (name.find_first_of("\"'<>/= ") != std::string::npos)
                continue;
            std::string value = attribute->value;
            if (name == "colspan" || name == "rowspan") {
                // The cells of a table too large for its spans lose them.
                if (planOf(table) && isCell(node))
                    continue;
                // Below one (or no number) the layout engine reads outside
                // its grid: one, as the table was planned.
                long limit = name == "colspan" ? limits_.colspan : limits_.rowspan;
                long span = spanValue(attribute->value);
                // Values within range stay as written; with a limit of 1000, "0" becomes "1" and
                // "2000" becomes "1000".
                if (span < 1 || span > limit)
                    value = std::to_string(std::clamp(span, 1L, limit));
            }
            out_ += ' ' + name + "=\"" + escapeHTML(value) + '"';
        }
        out_ += '>';
    }

    void appendStyle(const char* text) {
        // One allowance for all style elements of the page, spent in order; those after it runs
        // out come out empty.
        size_t length = std::min(std::strlen(text), styleLeft_);
        out_.append(text, length);
        styleLeft_ -= length;
    }

    // The text of a subtree, without its structure.
    void appendText(const GumboNode* root) {
        std::vector<const GumboNode*> stack{root};
        while (!stack.empty() && !full_) {
            const GumboNode* node = stack.back();
            stack.pop_back();
            if (isTextual(node)) {
                full_ = !appendRuns(out_, node->v.text.text, left_);
                // Keeps the words of neighbouring elements apart: two cells holding "a" and "b"
                // would otherwise read "ab". This space is not charged.
                out_ += ' ';
            } else if (isElement(node) && !isRawText(node)) {
                const GumboVector& children = node->v.element.children;
                // Pushed last to first, so that they come off the stack in reading order.
                for (unsigned i = children.length; i > 0; --i)
                    stack.push_back(childAt(children, i - 1));
            }
        }
    }

    const Survey& survey_;
    const PageLimits& limits_;
    size_t left_;
    size_t styleLeft_;
    // Set when a text was cut or an element or grid could not be paid for; it is not cleared
    // again.
    bool full_ = false;
    std::string out_;
    // Frames refer to these by index, as pointers would not survive the vector's growth.
    std::vector<Table> tables_;
};

// Stays empty when only nesting was flattened or spans were clamped, as no content was left out
// for those. Several cuts are joined by semicolons.
std::string describeCuts(const Survey& found, const PageLimits& limits, bool truncated) {
    std::string cut;
    if (truncated || found.cost > limits.budget)
        cut = "cut at its layout budget (" + std::to_string(limits.budget) + ": " +
              std::to_string(PageLimits::kElementCost) + " an element, 1 a word)";
    if (found.styleBytes > limits.styleBytes)
        cut += std::string(cut.empty() ? "" : "; ") + "its style text cut to " +
               std::to_string(limits.styleBytes) + " bytes";
    for (const auto& [table, plan] : found.tables) {
        if (!plan.cut)
            continue;
        if (!cut.empty())
            cut += "; ";
        cut += "a table of " + std::to_string(plan.rows) + " rows and " +
               std::to_string(plan.columns) + " columns kept to " + std::to_string(plan.keptRows) +
               " rows of " + std::to_string(plan.keptCells) + " cells without spans";
    }
    return cut;
}

}  // namespace

// The checks run from cheap to costly: the depth scan decides whether the page is parsed at all,
// the second scan how much of it, and the survey whether it must be rewritten.
LimitedPage limitPage(const std::string& html, const PageLimits& limits) {
    if (roughDepth(html) > limits.roughTags) {
        // The parser's time grows with the square of the depth: past this, only the
        // page's words are shown.
        std::string text;
        bool inTag = false;
        for (char c : html) {
            if (c == '<')
                inTag = true;
            else if (c == '>')
                inTag = false;
            else if (!inTag)
                text += c;
        }
        // This page has no base and no style sheets, as there was no tree to find them in.
        LimitedPage page{"<!DOCTYPE html><body><p>", "", "", {}};
        size_t left = limits.budget;
        if (!appendRuns(page.html, text.c_str(), left))
            page.cut = "cut after " + std::to_string(limits.budget) + " words";
        return page;
    }
    size_t end = roughEnd(html, limits.budget);
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), end);
    if (!output)
        return {"", "", "", {}};
    // Holds pointers into the parser's tree, so it must not be used for lookups after the tree is
    // destroyed.
    Survey found = survey(output->document, limits);
    LimitedPage page{html, "", "", {}};
    page.base = found.base;
    page.styleSheets = found.styleSheets;
    bool truncated = end < html.size();
    // A truncated page is rewritten even if the parsed part is within the limits, since page.html
    // still holds the whole input.
    if (truncated || !found.withinLimits(limits)) {
        page.html = Writer(found, limits).write(output);
        page.cut = describeCuts(found, limits, truncated);
    }
    // Must come after the survey, the writing and the description of cuts; the page itself holds
    // only copies.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return page;
}

}  // namespace tk
