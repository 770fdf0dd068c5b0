/*
 * Runs the zimble program as a child process on a script and turns what it prints into a
 * searchable list of events. A Scenario owns a temporary folder and the extra arguments; run()
 * writes the script there, forks, waits for the child to end and parses its output line by line.
 * The ScenarioResult queries then search those events, the "last" ones from the back, and the tree
 * helpers walk the nested nodes of a "tree" event.
 */
#include "support/Scenario.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace zimble::testing {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A node is added before its children are visited, so the first entry is the first match in
// depth-first order. Matches nested inside a match are included. The entries point into the given
// tree, which must outlive them.
void collect(const nlohmann::json& node, const std::string& className,
             std::vector<const nlohmann::json*>& out) {
    if (!node.is_object())
        return;
    if (node.value("class", "") == className)
        out.push_back(&node);
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const auto& child : *it)
            collect(child, className, out);
}

}  // namespace

std::vector<nlohmann::json> ScenarioResult::eventsOfType(const std::string& type) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : events)
        if (e.value("type", "") == type)
            out.push_back(e);
    return out;
}

std::string ScenarioResult::gateInstruction() const {
    // The copy of the tree is kept in a local because the gate and label pointers refer into it.
    auto tree = lastTree();
    const nlohmann::json* gate = tree ? findNode(*tree, "QGParentGate") : nullptr;
    if (!gate)
        return {};
    // rfind with position 0 is a prefix test: "Swipe up" matches, "Now Swipe up" does not.
    for (const auto* label : findNodes(*gate, "Label"))
        if (label->value("text", "").rfind("Swipe ", 0) == 0)
            return label->value("text", "");
    return {};
}

std::vector<std::string> ScenarioResult::soundsPlayed() const {
    std::vector<std::string> out;
    for (const auto& e : eventsOfType("sound"))
        if (e.value("action", "") == "play")
            out.push_back(e.value("file", ""));
    return out;
}

std::optional<nlohmann::json> ScenarioResult::lastOfType(const std::string& type) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->value("type", "") == type)
            return *it;
    return std::nullopt;
}

std::optional<nlohmann::json> ScenarioResult::lastScreen() const {
    return lastOfType("screen");
}

std::vector<std::string> ScenarioResult::lastStack() const {
    std::vector<std::string> out;
    if (auto screen = lastScreen(); screen && screen->contains("stack"))
        for (const auto& name : (*screen)["stack"])
            if (name.is_string())
                out.push_back(name.get<std::string>());
    return out;
}

std::optional<nlohmann::json> ScenarioResult::lastTree() const {
    auto tree = lastOfType("tree");
    if (!tree || !tree->contains("root"))
        return std::nullopt;
    return (*tree)["root"];
}

std::optional<nlohmann::json> ScenarioResult::lastValue(const std::string& key) const {
    // A matching event without a "value" field gives a JSON null, while nullopt means that no
    // event for the key was found.
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->value("type", "") == "value" && it->value("key", "") == key)
            return it->contains("value") ? (*it)["value"] : nlohmann::json();
    return std::nullopt;
}

const nlohmann::json* findNode(const nlohmann::json& tree, const std::string& className) {
    std::vector<const nlohmann::json*> found;
    collect(tree, className, found);
    return found.empty() ? nullptr : found.front();
}

std::vector<const nlohmann::json*> findNodes(const nlohmann::json& tree,
                                             const std::string& className) {
    std::vector<const nlohmann::json*> found;
    collect(tree, className, found);
    return found;
}

Scenario::Scenario() {
    static std::atomic<int> counter{0};
    // The process id keeps test processes running side by side apart, and the counter does so for
    // scenarios within one process. A folder left behind under the same name is removed first, so
    // the data folder starts empty.
    root_ = fs::temp_directory_path() /
            ("zimble-scenario-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root_);
    dataDir_ = root_ / "data";
    shotsDir_ = root_ / "shots";
    fs::create_directories(dataDir_);
    fs::create_directories(shotsDir_);
}

Scenario::~Scenario() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string Scenario::binary() {
    return ZIMBLE_BINARY_DIR "/zimble";
}

Scenario& Scenario::device(const std::string& name) {
    arguments_.insert(arguments_.end(), {"--device", name});
    return *this;
}

Scenario& Scenario::seed(uint64_t seed) {
    arguments_.insert(arguments_.end(), {"--seed", std::to_string(seed)});
    return *this;
}

Scenario& Scenario::argument(const std::string& arg) {
    arguments_.push_back(arg);
    return *this;
}

ScenarioResult Scenario::run(const std::string& script) const {
    static std::atomic<int> runs{0};
    std::string tag = std::to_string(runs++);
    fs::path scriptPath = root_ / ("script-" + tag + ".txt");
    fs::path outPath = root_ / ("out-" + tag + ".txt");
    fs::path errPath = root_ / ("err-" + tag + ".txt");
    std::ofstream(scriptPath) << script << "\n";

    std::vector<std::string> args = {
        binary(),     "--headless",      "--script", scriptPath.string(),
        "--data-dir", dataDir_.string(), "--shots",  shotsDir_.string()};
    args.insert(args.end(), arguments_.begin(), arguments_.end());
    // argv points into the strings of args, so args must not change from here on. execv needs the
    // closing null pointer to find the end.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    ScenarioResult result;
    pid_t pid = ::fork();
    // Output goes to files, so the child cannot stall on a full pipe while the parent waits. execv
    // returns just on failure, and _exit then reports 127 without running the exit handlers
    // inherited from the test process.
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // A run that hangs is ended by the alarm, which survives exec.
        ::alarm(unsigned(timeoutSeconds_));
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        result.errorOutput = "cannot start " + binary();
        return result;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is reported the way a shell does it: a run ended by SIGALRM, number 14,
    // gives 128 + 14 = 142.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.errorOutput = readFile(errPath);
    std::istringstream lines(readFile(outPath));
    for (std::string line; std::getline(lines, line);) {
        // With exceptions turned off, a bad line parses to a discarded value. A bare 42 is valid
        // JSON but no object, so it goes to otherLines too, and the queries can rely on events
        // being objects.
        auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_discarded() || !event.is_object())
            result.otherLines.push_back(line);
        else
            result.events.push_back(std::move(event));
    }
    return result;
}

}  // namespace zimble::testing
