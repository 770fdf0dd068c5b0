#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tk {

// What the toolkit does towards the outside world (a sound starts, the
// device vibrates, a URL is opened, mail is composed, ...) is also reported
// here as an event with a type and fields. Nobody listens on a device; the
// headless runner writes each event as a line of JSON, and tests watch them.
// Main thread only: events are emitted, and sinks added and called, there.
using EventSink = std::function<void(const std::string& type, const nlohmann::json& fields)>;

void emitEvent(const std::string& type, const nlohmann::json& fields = nlohmann::json::object());
// Whether anybody listens: a caller on a hot path builds its fields only then.
bool hasEventSinks();
// Sinks are called in the order they were added; the returned id removes one.
int addEventSink(EventSink sink);
void removeEventSink(int id);

}  // namespace tk
