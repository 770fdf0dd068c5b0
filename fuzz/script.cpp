// The headless protocol: input split into capped lines, each line parsed.
#include <istream>
#include <sstream>
#include <string>

#include "platform/headless/ScriptParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (tk::platform::readScriptLine(in, line) != tk::platform::LineRead::End) {
        auto parsed = tk::platform::parseScriptLine(line);
        // Exactly one of: a command, an error, a blank line.
        if (parsed.command && !parsed.error.empty())
            __builtin_trap();
    }
    return 0;
}
