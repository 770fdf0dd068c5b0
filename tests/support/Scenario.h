#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zimble::testing {

// What one headless run printed.
struct ScenarioResult {
    int exitCode = -1;
    std::vector<nlohmann::json> events;   // every JSON line, in order
    std::vector<std::string> otherLines;  // standard output that was not JSON
    std::string errorOutput;              // standard error

    std::vector<nlohmann::json> eventsOfType(const std::string& type) const;
    std::optional<nlohmann::json> lastOfType(const std::string& type) const;
    // The parental gate's instruction ("Swipe ...") in the last tree, or "".
    std::string gateInstruction() const;
    // The files of the sounds started, in order.
    std::vector<std::string> soundsPlayed() const;
    // The last "screen" event, and its stack of class names.
    std::optional<nlohmann::json> lastScreen() const;
    std::vector<std::string> lastStack() const;
    // The root node of the last "tree" event.
    std::optional<nlohmann::json> lastTree() const;
    // The "value" answer to the last get of `key`.
    std::optional<nlohmann::json> lastValue(const std::string& key) const;
};

// A node of a tree by class name, depth first; nullptr when there is none.
const nlohmann::json* findNode(const nlohmann::json& tree, const std::string& className);
std::vector<const nlohmann::json*> findNodes(const nlohmann::json& tree,
                                             const std::string& className);

// Runs the built zimble program headless on a script, with a data folder of
// its own that lives as long as the Scenario (so several runs can share a
// settings store, as relaunching a device does).
class Scenario {
  public:
    Scenario();
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    Scenario& device(const std::string& name);  // "phone" or "tablet"
    Scenario& seed(uint64_t seed);
    Scenario& argument(const std::string& arg);  // any further option

    // Runs the script (one command a line) and collects what it printed.
    ScenarioResult run(const std::string& script) const;

    const std::filesystem::path& dataDir() const { return dataDir_; }
    const std::filesystem::path& shotsDir() const { return shotsDir_; }
    static std::string binary();

  private:
    std::filesystem::path root_, dataDir_, shotsDir_;
    std::vector<std::string> arguments_;
    int timeoutSeconds_ = 120;
};

}  // namespace zimble::testing
