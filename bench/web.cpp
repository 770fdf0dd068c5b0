// What a page costs the user: from the load of a page over HTTP to its first
// screen drawn in a phone window (390 x 844 at 3 pixels a point), with the page's
// style sheets and images from the same server. Real pages come from Python's
// documentation (Debian's python3-doc: `apt-get install python3-doc`; without it
// those cases are skipped); pages of 256 KB to 4 MB made from its table of contents
// show how the cost grows with the page. The goal is under 1 s and 256 MB for any
// page within the session's 4 MB cap; the hostile cases are 4 MB of one piece
// repeated. "peak_MB" is the process's peak resident
// memory during the load, "page_MB" that peak less what was resident before.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/LocalHTTPServer.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/URLSession.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Window.h"
#include "toolkit/web/WebView.h"

namespace {

namespace fs = std::filesystem;

fs::path documentation() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/share/doc", error)) {
        fs::path html = entry.path() / "html" / "contents.html";
        if (entry.path().filename().string().rfind("python3.", 0) == 0 && fs::exists(html))
            return entry.path() / "html";
    }
    return {};
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Resident memory now and at its peak since the last reset, in bytes.
size_t statusValue(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return size_t(std::stoull(line.substr(std::strlen(field)))) * 1024;
    return 0;
}

void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The documentation's style sheets and images, served as the pages ask for them.
void serveStatic(zimble::testing::LocalHTTPServer& server, const fs::path& root) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root / "_static", error)) {
        std::string ext = entry.path().extension().string();
        const char* type = ext == ".css"   ? "text/css"
                           : ext == ".svg" ? "image/svg+xml"
                           : ext == ".png" ? "image/png"
                                           : nullptr;
        if (type)
            server.route("/_static/" + entry.path().filename().string(),
                         {200, {{"Content-Type", type}}, readFile(entry.path()), 0, false});
    }
}

// A page of about `bytes` made of the table of contents' body, repeated and cut.
std::string contentsOfSize(const std::string& contents, size_t bytes) {
    size_t bodyStart = contents.find("<body");
    std::string head = contents.substr(0, bodyStart);
    std::string body = contents.substr(bodyStart);
    std::string page = head;
    while (page.size() < bytes)
        page += body.substr(0, bytes - page.size());
    return page;
}

// Loads the page from the server and draws its first screen, once an iteration.
void firstScreenOf(benchmark::State& state, zimble::testing::LocalHTTPServer& server,
                   const std::string& name, const std::string& page) {
    server.route("/" + name, {200, {{"Content-Type", "text/html"}}, page, 0, false});

    auto& loop = tk::RunLoop::main();
    loop.reset();
    loop.useVirtualClock(0);
    tk::Application::shared().setScreen({390, 844}, 3, tk::UserInterfaceIdiom::Phone);
    auto renderer = tk::render::Renderer::makeSoftware(390 * 3, 844 * 3);
    double peak = 0, growth = 0;
    for (auto _ : state) {
        resetPeak();
        size_t before = statusValue("VmRSS:");
        auto window = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
        window->makeKeyAndVisible();
        auto webView = std::make_shared<tk::WebView>(window->bounds());
        window->addSubview(webView);
        webView->load(tk::URLRequest(*tk::URL::make(server.url("/" + name))));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        do {
            loop.advance(tk::RunLoop::kFrameInterval);
            tk::URLSession::shared().waitForTransfers(1);
        } while (webView->isLoading() && std::chrono::steady_clock::now() < deadline);
        loop.advance(tk::RunLoop::kFrameInterval);
        tk::render::DrawList list;
        tk::Application::shared().compose(list);
        renderer->clear(tk::Color::black());
        renderer->draw(list);
        benchmark::DoNotOptimize(renderer->readPixels());
        peak = std::max(peak, double(statusValue("VmHWM:")));
        growth = std::max(growth, double(statusValue("VmHWM:") - before));
        tk::Application::shared().setKeyWindow(nullptr);
    }
    state.counters["page_KB"] = double(page.size()) / 1024;
    state.counters["peak_MB"] = peak / (1 << 20);
    state.counters["page_MB"] = growth / (1 << 20);
    loop.reset();
}

void firstScreen(benchmark::State& state, const std::string& name, size_t bytes) {
    fs::path root = documentation();
    if (root.empty()) {
        state.SkipWithError("python3-doc is not installed");
        return;
    }
    zimble::testing::LocalHTTPServer server(3600);
    serveStatic(server, root);
    std::string page = bytes ? contentsOfSize(readFile(root / name), bytes) : readFile(root / name);
    firstScreenOf(state, server, name, page);
}

// Pages made to cost: the session's 4 MB of one piece over and over.
void hostile(benchmark::State& state, const std::string& piece) {
    zimble::testing::LocalHTTPServer server(3600);
    std::string page = "<p>";
    while (page.size() + piece.size() <= (4 << 20))
        page += piece;
    firstScreenOf(state, server, "page.html", page);
}

}  // namespace

#define PAGE(label, name, bytes)                       \
    BENCHMARK_CAPTURE(firstScreen, label, name, bytes) \
        ->Unit(benchmark::kMillisecond)                \
        ->UseRealTime()                                \
        ->Iterations(2)

PAGE(contents, "contents.html", 0);
PAGE(genindex_all, "genindex-all.html", 0);
PAGE(stdtypes, "library/stdtypes.html", 0);
PAGE(contents_256KB, "contents.html", 256 << 10);
PAGE(contents_512KB, "contents.html", 512 << 10);
PAGE(contents_1MB, "contents.html", 1 << 20);
PAGE(contents_2MB, "contents.html", 2 << 20);
PAGE(contents_4MB, "contents.html", 4 << 20);

#define HOSTILE(label, piece)                \
    BENCHMARK_CAPTURE(hostile, label, piece) \
        ->Unit(benchmark::kMillisecond)      \
        ->UseRealTime()                      \
        ->Iterations(2)

HOSTILE(words, "a ");
HOSTILE(elements, "<b>x</b>");
HOSTILE(one_word, "w");
HOSTILE(entities, "&#xFFFFFFFF;");
HOSTILE(ampersands, "&amp;");
HOSTILE(colspans, "<table><tr><td colspan=2000000000>t</table>");
HOSTILE(nested_tables, "<table><tr><td>");
