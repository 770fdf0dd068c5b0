#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Options.h"

namespace tk::render {
class Renderer;
}

namespace tk::platform {

struct ScriptCommand;

// Runs the app on the virtual clock: launches it at t = 0, reads one
// command a line from `in`, writes one JSON event a line to `out` and
// problems to `err`. Returns the exit status: 0 after quit or the end of
// the input, 2 on a line that does not parse or when the app cannot start.
class HeadlessRunner {
  public:
    HeadlessRunner(const Options& options, std::string delegateClassName, std::ostream& out,
                   std::ostream& err);
    ~HeadlessRunner();

    int run(std::istream& in);

  private:
    bool start();
    void stop();
    // False when the command failed; `problem` says why.
    bool execute(const ScriptCommand& command, std::string& problem);
    void emit(const std::string& type, const nlohmann::json& fields);
    void touches(const std::vector<TouchInput>& changes);
    void advance(double seconds);
    bool screenshot(const std::string& name, std::string& problem);

    Options options_;
    std::string delegate_;
    std::ostream& out_;
    std::ostream& err_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    int sink_ = 0;
    int networkObserver_ = 0;
    // Real seconds the current command may still spend waiting for the
    // network.
    double networkBudget_ = 0;
    std::map<int, Point> down_;  // fingers touching, where they are
    std::unique_ptr<render::Renderer> renderer_;
};

}  // namespace tk::platform
