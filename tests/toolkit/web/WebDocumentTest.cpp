/*
 * Feeds broken, deeply nested, randomly edited and oversized HTML to the layout engine's document
 * and checks that it still draws something and stays within its bounds. The tests of malformed,
 * nested, mutated and oversized pages go through exercise, whose count of draw commands tells a
 * page that shows something from a blank one. The tests of limits also pass the same HTML to
 * limitPage and look at what comes back, with tableGrids parsing it again to measure the tables
 * and LogRecorder catching the log line a cut page leaves. The two tests of long words build the
 * display list themselves, because they need the size and position of each bitmap.
 */
#include <gtest/gtest.h>

#include <gumbo.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "toolkit/foundation/Log.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/ui/GraphicsContext.h"
#include "toolkit/web/HTMLLimits.h"
#include "toolkit/web/LayoutEngineDocument.h"

namespace {

const tk::URL kBase = *tk::URL::make("http://127.0.0.1:9/dir/page.html");

// Parses, lays out at two widths, draws and taps: everything a page goes through.
size_t exercise(const std::string& html) {
    auto document =
        std::make_shared<tk::LayoutEngineDocument>(html, kBase, tk::WebDocument::Callbacks{});
    size_t commands = 0;
    for (double width : {390.0, 97.0}) {
        tk::Size size = document->layout({width, 844});
        EXPECT_GE(size.height, 0);
        tk::DisplayList list;
        tk::GraphicsContext context(list, tk::Rect(0, 0, size.width, size.height), 2);
        // The whole page is drawn, not one screen of it, so text far down the page still adds to
        // the count.
        document->draw(context, context.bounds());
        commands += list.commands().size();
        // Nothing looks at the replayed list; the replay only has to get through whatever commands
        // the page gave.
        tk::render::DrawList out;
        list.replay(out);
    }
    document->tap({10, 10});
    document->tap({200, 300});
    // The sum over both widths: zero means that nothing was drawn at either.
    return commands;
}

// Starting points for the mutations: an ordinary policy page, one of floats, positioned boxes and
// lists, and one of nested tables and extreme sizes. A feature has to appear here, or among the
// tokens inserted, for the mutations to reach it with any likelihood.
const char* const kCorpus[] = {
    R"(<!DOCTYPE html><html><head><title>Privacy</title><style>
        body { font-family: Poppins, sans-serif; margin: 16px; }
        h1 { color: #333; border-bottom: 2px solid #ccc; border-radius: 4px; }
        .note { background: #eef; padding: 8px; overflow: hidden; }
        @media (max-width: 400px) { .note { display: none; } }
        </style></head><body><h1>Privacy Policy</h1>
        <p class="note">We collect <b>no</b> personal data. <a href="/contact">Contact</a></p>
        <ol><li>One</li><li>Two<ul><li>Nested</li></ul></li></ol>
        <table border="1"><tr><th colspan="2">Head</th></tr><tr><td>a</td><td rowspan="2">b</td></tr>
        <tr><td>c</td></tr></table><img src="x.png" width="20" height="10">
        <div style="background-image:url(bg.png); background-repeat: repeat; height: 30px"></div>
        <pre>  code
  block</pre><p style="text-transform:uppercase; text-decoration: underline line-through">Shout</p>
        </body></html>)",
    R"(<div style="float:left;width:50%">left</div><div style="float:right;width:60%">right</div>
        <span style="position:absolute;top:-10px;left:-5000px">off</span>
        <div style="position:fixed;bottom:0;width:100%;height:20px;background:red"></div>
        <p style="white-space:nowrap">a very long line that will not wrap at all whatever the width is</p>
        <ol type="a" start="-3"><li>x</li><li>y</li></ol><ul style="list-style:square"><li>s</li></ul>)",
    R"(<table><tr><td><table><tr><td style="width:200%">deep</td></tr></table></td></tr>
        <caption>cap</caption><col span="3"><tbody><tr><td colspan="0">z</td></tr></tbody></table>
        <p style="font-size:0px">tiny</p><p style="font-size:4000px">H</p>
        <div style="border: 7px dashed rgba(0,0,0,.5); border-radius: 50%; width: 10px"></div>)",
};

}  // namespace

TEST(WebDocument, MalformedHTMLShowsWhatItCan) {
    const char* const pages[] = {
        "<p>Unclosed <b>bold <i>italic",
        "</div></p>Stray closers<p>",
        "<div style=\"color: ;;; width: -5px; height: 1e99px\">Bad style</div>",
        "<table><td>Cell without a row<tr>",
        "<<p>>Angles<</p>>",
        "<style>p { color: red</style><p>Unterminated rule</p>",
        "\xff\xfe<p>Bytes that are no UTF-8 \xc3\x28</p>",
    };
    for (const char* page : pages)
        EXPECT_GT(exercise(page), 0u) << page;
    // An empty page gives no commands at all, which is what makes "more than zero" above mean that
    // the page itself drew something.
    EXPECT_EQ(exercise(""), 0u);
}

// Deep trees overflowed the layout engine's stack, and nested tables took it time
// exponential in their depth; past the limits a page keeps its words.
TEST(WebDocument, DeepNestingStillShowsTheText) {
    // Only the first entry names std::pair: the list's element type is deduced from it, and the
    // braced entries after it are converted to that type.
    for (auto [open, count] : {std::pair{"<div><span>", 20000},
                               {"<div>", 1000},
                               {"<table><tr><td>", 40},
                               {"<table><tr><td>", 2000}}) {
        std::string page;
        for (int i = 0; i < count; ++i)
            page += open;
        // The word lies inside the innermost element and is the only text of the page, so a page
        // that lost its deepest content would draw no text.
        EXPECT_GT(exercise(page + "bottom"), 0u) << open << " x " << count;
    }
}

// Seeded mutations of real-looking pages: the parser and the container must take
// anything (run under the asan preset to catch reads out of bounds).
TEST(WebDocument, SurvivesMutatedPages) {
    // A fixed seed gives the same sequence of numbers in each run, so that a failure can be
    // repeated.
    std::mt19937 rng(20261218);
    const std::string tokens[] = {
        "<",   ">", "</", "/>", "\"", "'", "=",  "<div>", "<td>", "<tr>",     "<li>",   "&amp;",
        "&#x", ";", "{",  "}",  "px", "%", "\0", "\n",    "<p ",  "colspan=", "999999", "-1"};
    for (const char* original : kCorpus) {
        for (int round = 0; round < 400; ++round) {
            std::string page = original;
            int edits = 1 + int(rng() % 6);
            // An erase or a truncation can leave the page empty, and rng() % page.size() would
            // then divide by zero; hence the check before each edit.
            for (int e = 0; e < edits && !page.empty(); ++e) {
                size_t at = rng() % page.size();
                switch (rng() % 5) {
                    case 0:
                        page[at] = char(rng());
                        break;
                    case 1:
                        // Up to 39 bytes go. A count reaching past the end is cut short by
                        // std::string, as it is for substr below, so only the position has to be
                        // in range.
                        page.erase(at, rng() % 40);
                        break;
                    case 2:
                        page.insert(at, tokens[rng() % std::size(tokens)]);
                        break;
                    case 3:  // a piece of the page repeated elsewhere
                        page.insert(rng() % page.size(), page.substr(at, rng() % 80));
                        break;
                    case 4:
                        // Drops everything from this position on, which can end the page inside a
                        // tag, an attribute or a character; position 0 empties it and ends the
                        // edits.
                        page.resize(at);
                        break;
                }
            }
            // The count is ignored, since a mutated page may rightly draw nothing; the test is
            // that the call returns.
            exercise(page);
        }
    }
}

namespace {

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The grid each table of a page would get from the layout engine (rows, and the
// widest row's columns with its spans), read from the HTML as the engine reads it.
std::vector<std::pair<size_t, size_t>> tableGrids(const std::string& html) {
    std::vector<std::pair<size_t, size_t>> grids;
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    // An explicit stack instead of recursion, so that the depth of the page does not become depth
    // of calls.
    std::vector<const GumboNode*> stack{output->root};
    auto children = [](const GumboNode* n) { return n->v.element.children; };
    auto isElement = [](const GumboNode* n) { return n->type == GUMBO_NODE_ELEMENT; };
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        // A node's data is a union, and v.element may be read only when the node is an element;
        // text and comments have to be passed over first.
        if (!isElement(node))
            continue;
        if (node->v.element.tag == GUMBO_TAG_TABLE) {
            size_t rows = 0, columns = 0;
            for (unsigned i = 0; i < children(node).length; ++i) {
                auto* section = static_cast<const GumboNode*>(children(node).data[i]);
                if (!isElement(section))
                    continue;
                for (unsigned j = 0; j < children(section).length; ++j) {
                    auto* row = static_cast<const GumboNode*>(children(section).data[j]);
                    if (!isElement(row) || row->v.element.tag != GUMBO_TAG_TR)
                        continue;
                    ++rows;
                    size_t spans = 0;
                    for (unsigned k = 0; k < children(row).length; ++k) {
                        auto* cell = static_cast<const GumboNode*>(children(row).data[k]);
                        if (!isElement(cell))
                            continue;
                        auto* span = gumbo_get_attribute(&cell->v.element.attributes, "colspan");
                        spans += span ? std::max(1L, std::atol(span->value)) : 1;
                        auto* down = gumbo_get_attribute(&cell->v.element.attributes, "rowspan");
                        // A check inside the helper: whoever calls it also asserts that no cell in
                        // a counted row keeps a larger rowspan. A missing one counts as 1.
                        EXPECT_LE(down ? std::atol(down->value) : 1, 65534);
                    }
                    columns = std::max(columns, spans);
                }
            }
            grids.emplace_back(rows, columns);
        }
        // Children are pushed for tables too, so a table nested in a cell gets an entry of its
        // own. The last child is taken first, so the entries are not in document order.
        for (unsigned i = 0; i < children(node).length; ++i)
            stack.push_back(static_cast<const GumboNode*>(children(node).data[i]));
    }
    // Frees the whole tree with its attribute strings; the grids hold plain numbers and outlive
    // it.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return grids;
}

// Takes the log's lines for as long as it lives. The destructor sets fixed defaults rather than
// what was there before, so recorders must not overlap: the inner one's end would also stop the
// outer one's recording.
struct LogRecorder {
    LogRecorder() {
        tk::setLogToStandardError(false);
        // The sink holds this object's address, so the recorder has to stay where it was built
        // until its destructor removes the sink.
        tk::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogRecorder() {
        tk::setLogSink(nullptr);
        tk::setLogToStandardError(true);
    }
    bool has(const std::string& part) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::vector<std::string> lines;
};

}  // namespace

// A cell asking for two billion columns made the layout engine allocate gigabytes
// and abort; spans are clamped as browsers clamp them, and a table's grid is bounded.
TEST(WebDocument, TableSpansAndGridsAreBounded) {
    const size_t kCells = tk::PageLimits().tableCells;
    struct Case {
        std::string html;
        bool cut;  // rows or cells had to go
    };
    // Clamping a span is not a cut: a lone cell asking for two billion columns keeps its text, and
    // nothing is reported. The row of 2000 cells still asks for 2000 x 1000 = 2,000,000 columns
    // with each span at 1000, and 400 rows of 400 cells make 160,000 places without any span, so
    // there cells or rows have to go.
    const Case cases[] = {
        {R"(<table><tr><td colspan="2000000000">t</td></tr></table>)", false},
        {R"(<table><tr><td colspan=" 99999999999999999999x">t</td><td rowspan="-4">u</td></tr></table>)",
         false},
        {"<table>" + repeated(R"(<tr><td rowspan="2000000000">t</td><td>u</td>)", 3000) +
             "</table>",
         true},
        {"<table><tr>" + repeated(R"(<td colspan="1000">t)", 2000) + "</table>", true},
        {"<table>" + repeated("<tr>" + repeated("<td>t", 400), 400) + "</table>", true},
        {R"(<div style="display:table"><div style="display:table-cell" colspan="2000000000">t</div></div>)",
         false},
        // Each table within the limit, the page's grids together past the budget.
        {repeated(R"(<table><tr><td colspan="2000000000">t</table>)", 20000), true},
        // A span of none or of no number, under a wider row, had the layout
        // engine read outside its grid.
        {R"(<table><tr><td colspan="3"></td></tr><tr><td colspan="0">z</td><td colspan="-2">y</td>)"
         R"(<td colspan="x" rowspan="0">x</td></tr></table>)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html.substr(0, 80));
        // In place before limitPage and exercise, so that a line logged by either is seen.
        LogRecorder log;
        tk::LimitedPage page = tk::limitPage(c.html);
        size_t all = 0;
        for (auto [rows, columns] : tableGrids(page.html)) {
            EXPECT_LE(rows * columns, kCells);
            all += rows * columns;
        }
        EXPECT_LE(all, tk::PageLimits().budget * tk::PageLimits::kGridCellsPerUnit);
        // Searched for in the whole text, so the huge span must also be gone from the div shown as
        // a table cell, which tableGrids does not count.
        EXPECT_EQ(page.html.find("2000000000"), std::string::npos);
        // The raw string needs the delimiter "re" because the pattern itself contains a
        // parenthesis followed by a quote. Group 2 is the span's value.
        static const std::regex span(R"re((col|row)span="([^"]*)")re");
        for (std::sregex_iterator it(page.html.begin(), page.html.end(), span), end; it != end;
             ++it)
            EXPECT_GE(std::atol((*it)[2].str().c_str()), 1) << it->str();
        EXPECT_EQ(!page.cut.empty(), c.cut) << page.cut;
        EXPECT_GT(exercise(c.html), 0u);
        // Checked both ways: a page that was only clamped must not log that it was cut.
        EXPECT_EQ(log.has("too large to show whole"), c.cut);
    }
}

// Every text run was rasterised whole: one long word took gigabytes. Words are drawn
// in pieces of a few letters, and only the pieces in view.
TEST(WebDocument, LongRunsOfTextAreDrawnInSmallPiecesOnlyWhereShown) {
    const std::string emoji =
        "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    // The character references are 12 bytes each, and 87,381 of them make 1,048,572 bytes, just
    // under 1 MiB.
    const std::string cases[] = {
        "<p>" + std::string(200000, 'w') + "</p>",
        "<p>" + repeated("&#xFFFFFFFF;", 1024 * 1024 / 12) + "</p>",
        "<p style=\"font-size:40px\">" + repeated(emoji, 20000) + "</p>",
        "<p>" + repeated("&amp;", 100000) + "</p>",
        "<p style=\"font-size:40px\">" + repeated("e\xCC\x81", 50000) + "</p>",
        "<p style=\"font-size:600px;line-height:0\">" + repeated("WWWWWWWW ", 2000) + "</p>",
    };
    const double scale = 3;
    const tk::Rect screen(0, 0, 390, 844);
    for (const std::string& html : cases) {
        SCOPED_TRACE(html.substr(0, 40));
        auto document =
            std::make_shared<tk::LayoutEngineDocument>(html, kBase, tk::WebDocument::Callbacks{});
        tk::Size size = document->layout(screen.size);
        tk::DisplayList list;
        tk::GraphicsContext context(list, tk::Rect(0, 0, size.width, size.height), scale);
        // The context spans the whole page while only the screen is asked for, so leaving out what
        // lies below is up to the document.
        document->draw(context, screen);
        size_t bitmaps = 0, bytes = 0, largest = 0;
        for (const auto& command : list.commands()) {
            auto* drawn = std::get_if<tk::DisplayList::DrawBitmap>(&command);
            if (!drawn)
                continue;
            ++bitmaps;
            bytes += drawn->bitmap->rgba.size();
            largest = std::max(largest, drawn->bitmap->rgba.size());
            EXPECT_TRUE(drawn->rect.intersects(screen));
            // Bitmaps are measured in pixels and the screen in points: at scale 3 none may be
            // wider than 1170 pixels.
            EXPECT_LE(drawn->bitmap->width, 390 * scale);
        }
        EXPECT_GT(bitmaps, 0u);
        // The total may pass the budget by one bitmap at most.
        EXPECT_LE(bytes, tk::LayoutEngineDocument::kDrawingBudget + largest);
        EXPECT_LE(largest, 16u << 20);
    }
}

// Pieces of a word sit where the word's letters would: each begins where the last
// ended.
TEST(WebDocument, AWordInPiecesKeepsItsWidth) {
    std::string word(300, 'm');
    auto document = std::make_shared<tk::LayoutEngineDocument>(
        "<p style=\"margin:0;white-space:nowrap\">" + word + "</p>", kBase,
        tk::WebDocument::Callbacks{});
    // Wide enough, together with nowrap, to keep all 300 letters on one line; a second line would
    // start again at the left and break the chain of pieces checked below.
    tk::Size size = document->layout({20000, 844});
    tk::DisplayList list;
    tk::GraphicsContext context(list, tk::Rect(0, 0, size.width, size.height), 2);
    document->draw(context, tk::Rect(0, 0, size.width, 844));
    std::vector<tk::Rect> pieces;
    for (const auto& command : list.commands())
        if (auto* drawn = std::get_if<tk::DisplayList::DrawBitmap>(&command))
            pieces.push_back(drawn->rect);
    // With a single piece the loop below would compare nothing and the test would pass without
    // checking any join.
    ASSERT_GT(pieces.size(), 1u);
    for (size_t i = 1; i < pieces.size(); ++i)
        EXPECT_NEAR(pieces[i].minX(), pieces[i - 1].minX() + pieces[i - 1].width(), 1.5);
    // The word measured in one go, against the right edge of its last piece. The 1.5 allowed at
    // each join could add up over many pieces; this holds the total to one percent, for instance
    // 30 in a width of 3000.
    double width = document->text_width(word.c_str(), 1);
    EXPECT_NEAR(pieces.back().maxX(), width, width / 100);
}

// A page past the layout budget is cut where the budget ends, with a log line, and
// shows its beginning; one within it is given to the engine as it came.
TEST(WebDocument, APagePastTheLayoutBudgetIsCutWithALogLine) {
    struct Case {
        std::string html;
        bool cut;
    };
    // Size in bytes is not the only measure: the two paragraphs are about 4,000,000 bytes and the
    // divs 1,200,000, but the style sheet is only some 480,000 and must be cut as well. The last
    // page, of about 5,000 bytes, is within the budget.
    const Case cases[] = {
        {"<p>" + repeated("word ", 800000), true},
        {"<p>" + repeated("<b>x</b>", 500000), true},
        {repeated("<div>x</div>", 100000), true},
        {"<style>" + repeated("p{color:red}", 40000) + "</style><p>styled", true},
        {"<p>" + repeated("word ", 1000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html.substr(0, 40));
        LogRecorder log;
        tk::LimitedPage page = tk::limitPage(c.html);
        EXPECT_EQ(!page.cut.empty(), c.cut);
        if (!c.cut) {
            // Byte for byte the same. An empty cut alone does not promise this, since clamped
            // table spans change the HTML without being reported there.
            EXPECT_EQ(page.html, c.html);
        }
        EXPECT_LE(page.html.size(), 1024u * 1024);
        // Given the uncut HTML, so the document has to apply the limits by itself and still show
        // something.
        EXPECT_GT(exercise(c.html), 0u);
        EXPECT_EQ(log.has("too large to show whole"), c.cut);
    }
}
