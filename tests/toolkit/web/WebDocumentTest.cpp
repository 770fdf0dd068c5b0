#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "toolkit/render/DrawList.h"
#include "toolkit/ui/GraphicsContext.h"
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
        document->draw(context);
        commands += list.commands().size();
        tk::render::DrawList out;
        list.replay(out);
    }
    document->tap({10, 10});
    document->tap({200, 300});
    return commands;
}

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
    EXPECT_EQ(exercise(""), 0u);
}

// Deep trees overflowed the layout engine's stack, and nested tables took it time
// exponential in their depth; past the limits a page keeps its words.
TEST(WebDocument, DeepNestingStillShowsTheText) {
    for (auto [open, count] : {std::pair{"<div><span>", 20000},
                               {"<div>", 1000},
                               {"<table><tr><td>", 40},
                               {"<table><tr><td>", 2000}}) {
        std::string page;
        for (int i = 0; i < count; ++i)
            page += open;
        EXPECT_GT(exercise(page + "bottom"), 0u) << open << " x " << count;
    }
}

// Seeded mutations of real-looking pages: the parser and the container must take
// anything (run under the asan preset to catch reads out of bounds).
TEST(WebDocument, SurvivesMutatedPages) {
    std::mt19937 rng(20261218);
    const std::string tokens[] = {
        "<",   ">", "</", "/>", "\"", "'", "=",  "<div>", "<td>", "<tr>",     "<li>",   "&amp;",
        "&#x", ";", "{",  "}",  "px", "%", "\0", "\n",    "<p ",  "colspan=", "999999", "-1"};
    for (const char* original : kCorpus) {
        for (int round = 0; round < 400; ++round) {
            std::string page = original;
            int edits = 1 + int(rng() % 6);
            for (int e = 0; e < edits && !page.empty(); ++e) {
                size_t at = rng() % page.size();
                switch (rng() % 5) {
                    case 0:
                        page[at] = char(rng());
                        break;
                    case 1:
                        page.erase(at, rng() % 40);
                        break;
                    case 2:
                        page.insert(at, tokens[rng() % std::size(tokens)]);
                        break;
                    case 3:  // a piece of the page repeated elsewhere
                        page.insert(rng() % page.size(), page.substr(at, rng() % 80));
                        break;
                    case 4:
                        page.resize(at);
                        break;
                }
            }
            exercise(page);
        }
    }
}
