// What a screen pays to report itself: AnalyticsManager::trackScreen on the
// main thread, with the reporting service up, down (nothing listens) and
// slow (it reads the request and never answers). The goal is under 5 µs a
// call in every case: the call only hands the signal to the worker.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/AnalyticsManager.h"
#include "support/LocalHTTPServer.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/services/SignalClient.h"

namespace {

enum class Service { Up, Down, Slow };

void trackScreen(benchmark::State& state, Service service) {
    namespace fs = std::filesystem;
    fs::path data = fs::temp_directory_path() / "zimble-bench-signals";
    fs::remove_all(data);
    tk::UserDefaults::setDataDirectory(data.string());
    tk::RunLoop::main().useVirtualClock(757382400);

    zimble::testing::LocalHTTPServer server(600);
    std::string endpoint = server.url("/v1/signals");
    if (service == Service::Up)
        server.route("/v1/signals", {200, {}, "", 0, false});
    else if (service == Service::Slow)
        server.silent("/v1/signals");
    else
        server.stop();  // the port closes: connections are refused
    tk::Bundle::main().setConfigurationValue("analyticsEndpoint", endpoint);
    AnalyticsManager::setup();

    for (auto _ : state)
        AnalyticsManager::trackScreen("Game Picker Screen");

    state.counters["queued"] = double(tk::SignalClient::shared().queuedCount());
    tk::SignalClient::shared().shutdown();
    server.stop();
    fs::remove_all(data);
}

}  // namespace

BENCHMARK_CAPTURE(trackScreen, ServiceUp, Service::Up)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(trackScreen, ServiceDown, Service::Down)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(trackScreen, ServiceSlow, Service::Slow)->Unit(benchmark::kMicrosecond);
