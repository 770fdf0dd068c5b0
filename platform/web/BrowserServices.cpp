#include "platform/web/BrowserServices.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "toolkit/foundation/Events.h"

namespace tk::platform {

namespace {

// clang-format off
EM_JS(void, tellPage, (const char* typeText, const char* fieldsText), {
    var detail = {type : UTF8ToString(typeText), fields : JSON.parse(UTF8ToString(fieldsText))};
    window.dispatchEvent(new CustomEvent('zimble-event', {detail : detail}));
});
// clang-format on

// clang-format off
EM_JS(bool, openInBrowser, (const char* urlText, bool mail), {
    var url = UTF8ToString(urlText);
    if (mail) {
        window.location.href = url;
        return true;
    }
    // With noopener the browser tells nothing of the new tab.
    window.open(url, '_blank', 'noopener');
    return true;
});
// clang-format on

std::string schemeOf(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return scheme;
}

}  // namespace

void BrowserServices::forwardEvents() {
    addEventSink([](const std::string& type, const nlohmann::json& fields) {
        std::string text = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        tellPage(type.c_str(), text.c_str());
    });
}

bool BrowserServices::openURL(const std::string& url) {
    std::string scheme = schemeOf(url);
    if (!hasHandlerForScheme(scheme))
        return false;
    return openInBrowser(url.c_str(), scheme == "mailto");
}

bool BrowserServices::hasHandlerForScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace tk::platform
