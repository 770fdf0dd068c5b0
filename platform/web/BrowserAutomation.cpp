/*
 * Lets the page's address and scripts steer the running app. The query is read through small
 * JavaScript functions, for a random seed and a signals endpoint, while the exported C functions
 * answer scripts with the view tree and with settings as JSON text. Text crosses between the two
 * sides in malloc'ed strings that the receiver frees.
 */
#include "platform/web/BrowserAutomation.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/ui/Application.h"

namespace tk::platform {

namespace {

// clang-format off
EM_JS(double, querySeed, (), {
    var seed = new URLSearchParams(location.search).get('seed');
    var digits = seed !== null && seed.length > 0 &&
        seed.split("").every(function(c) { return c >= '0' && c <= '9'; });
    return digits ? Number(seed) : -1;
});

// The page's own address for ?analyticsEndpoint=PATH, in a string the
// caller frees; null when there is none. An address on another origin is
// refused: a link must not send the family's signals elsewhere.
EM_JS(char*, queryAnalyticsEndpoint, (), {
    var asked = new URLSearchParams(location.search).get('analyticsEndpoint');
    if (asked === null)
        return 0;
    var url;
    try {
        // Resolves a relative path against the page's address, so a bare path gets the page's own
        // origin and passes the check below; text that cannot be parsed counts as no endpoint.
        url = new URL(asked, location.href);
    } catch (error) {
        return 0;
    }
    if (url.origin !== location.origin) {
        console.warn('zimble: analyticsEndpoint ' + asked + ' is not on this site; ignored');
        return 0;
    }
    var text = url.href;
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

// A copy the page's script frees.
char* copyForPage(const std::string& text) {
    // One byte more than the text, for the terminating zero that the page needs to find the end;
    // null when memory runs out.
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Bytes that are not valid UTF-8 become replacement characters; by default dump() would throw on
// them.
std::string jsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zimbleViewTree() {
    return copyForPage(jsonText(Application::shared().viewTree()));
}

EMSCRIPTEN_KEEPALIVE int zimbleSetSetting(const char* key, const char* type, const char* text) {
    // An unknown type name gives no kind, and then nothing is written and the answer is 0.
    auto kind = UserDefaults::typeNamed(type);
    return kind && UserDefaults::standard().setValueFromText(key, *kind, text) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE char* zimbleGetSetting(const char* key, const char* type) {
    auto kind = UserDefaults::typeNamed(type);
    return copyForPage(kind ? jsonText(UserDefaults::standard().jsonValueForKey(key, *kind))
                            : std::string("null"));
}
}

std::optional<uint64_t> BrowserAutomation::seedInQuery() {
    // querySeed accepts digits alone, so -1 can stand for no seed: ?seed=12 gives 12, while
    // ?seed=-3, ?seed=1.5 and an empty seed give none.
    double seed = querySeed();
    if (seed < 0)
        return std::nullopt;
    return uint64_t(seed);
}

void BrowserAutomation::applyQueryConfiguration() {
    char* endpoint = queryAnalyticsEndpoint();
    if (!endpoint)
        return;
    Bundle::main().setConfigurationValue("analyticsEndpoint", endpoint);
    std::free(endpoint);
}

}  // namespace tk::platform
