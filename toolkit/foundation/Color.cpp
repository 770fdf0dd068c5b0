/*
 * Looks up named colours in a JSON catalogue, and reads or blends colour components. The catalogue
 * is loaded by the first lookup and kept for the life of the process, so a resource path set after
 * that does not change it. An unreadable file leaves the catalogue empty and a bad entry is
 * dropped alone; in both cases the lookup finds nothing instead of failing.
 */
#include "toolkit/foundation/Color.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>

#include "toolkit/foundation/BoundedFile.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"

namespace tk {

namespace {

// Parses "#RRGGBB" or "#RRGGBBAA".
std::optional<Color> parseHex(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return std::nullopt;
        // Each digit moves the earlier ones up four bits, and eight digits just fill the 32.
        // "#FF8000" gives 0xFF8000 here and 0xFF8000FF once the opaque alpha is added below, so
        // green becomes 128 / 255, about 0.502.
        v = (v << 4) | static_cast<uint32_t>(digit);
    }
    if (text.size() == 7)
        v = (v << 8) | 0xff;
    return Color(((v >> 24) & 0xff) / 255.0, ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0,
                 (v & 0xff) / 255.0);
}

const std::map<std::string, Color>& catalogue() {
    static const std::map<std::string, Color> colors = [] {
        std::map<std::string, Color> result;
        std::string path = Bundle::main().pathForResource("colors", "json");
        if (path.empty())
            return result;
        std::string text, problem;
        readBoundedFile(path, text, problem);
        // With exceptions turned off, malformed text parses to a discarded value, which is not an
        // object and so is caught by the next test.
        auto json = problem.empty() ? nlohmann::json::parse(text, nullptr, false) : nullptr;
        if (problem.empty() && !json.is_object())
            problem = "it is not a JSON object";
        if (!problem.empty()) {
            log("Colour catalogue " + path + " is damaged (" + problem + ") and was ignored");
            return result;
        }
        size_t damaged = 0;
        for (auto& [name, value] : json.items()) {
            auto c = value.is_string() ? parseHex(value.get<std::string>()) : std::nullopt;
            if (c)
                result.emplace(name, *c);
            else
                ++damaged;
        }
        if (damaged > 0)
            log("Colour catalogue " + path + " " + damagedEntriesIgnored(damaged));
        return result;
    }();
    return colors;
}

}  // namespace

std::optional<Color> Color::named(const std::string& name) {
    const auto& colors = catalogue();
    auto it = colors.find(name);
    if (it == colors.end())
        return std::nullopt;
    return it->second;
}

// A null pointer skips its component, so a caller can ask for the alpha alone.
bool Color::getRed(double* red, double* green, double* blue, double* alpha) const {
    if (!rgb_)
        return false;
    if (red)
        *red = r_;
    if (green)
        *green = g_;
    if (blue)
        *blue = b_;
    if (alpha)
        *alpha = a_;
    return true;
}

Color Color::lerp(const Color& from, const Color& to, double t) {
    // A red going from 0.2 to 0.6 at t = 0.25 gives 0.2 + 0.4 * 0.25 = 0.3. t is not clamped here.
    return Color(from.r_ + (to.r_ - from.r_) * t, from.g_ + (to.g_ - from.g_) * t,
                 from.b_ + (to.b_ - from.b_) * t, from.a_ + (to.a_ - from.a_) * t);
}

}  // namespace tk
