/*
 * What leaves the app for the browser passes through here: toolkit events become DOM events on the
 * page, links and shared text go to the browser's own functions, and the wanted languages come
 * back as an ordered list. The EM_JS functions hold the page's side, and the class methods turn
 * C++ strings into C strings for them. A link reaches the page only after its scheme has passed
 * hasHandlerForScheme.
 */
#include "platform/web/BrowserServices.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "toolkit/foundation/Events.h"

namespace tk::platform {

namespace {

// clang-format off
// One code a line, in a string the caller frees.
EM_JS(char*, browserLanguages, (), {
    var list = [];
    var asked = new URLSearchParams(location.search).get('lang');
    if (asked) list.push(asked);
    var own = navigator.languages && navigator.languages.length ? navigator.languages
                                                                : [navigator.language || ""];
    for (var i = 0; i < own.length; ++i) list.push(String(own[i]));
    var text = list.join('\n');
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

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
        // Giving location a mailto: address starts the mail program and leaves the page loaded; a
        // new tab would stay behind empty.
        window.location.href = url;
        return true;
    }
    // With noopener the browser tells nothing of the new tab.
    window.open(url, '_blank', 'noopener');
    return true;
});
// clang-format on

// clang-format off
EM_JS(bool, shareInBrowser, (const char* textText, const char* urlText), {
    var data = {text : UTF8ToString(textText), url : UTF8ToString(urlText)};
    if (!navigator.share || (navigator.canShare && !navigator.canShare(data)))
        return false;
    // Closing the sheet without sharing rejects; nothing follows either way.
    navigator.share(data).catch(function() {});
    return true;
});
// clang-format on

std::string schemeOf(const std::string& url) {
    // Without a colon find gives npos and the whole string counts as the scheme, so "index.html"
    // matches no handler and is refused.
    std::string scheme = url.substr(0, url.find(':'));
    // Schemes ignore case but hasHandlerForScheme compares exactly, so "HTTPS:" has to become
    // "https" first.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return scheme;
}

}  // namespace

void BrowserServices::forwardEvents() {
    addEventSink([](const std::string& type, const nlohmann::json& fields) {
        // Bytes that are not valid UTF-8 become replacement characters; the default handler would
        // throw on them.
        std::string text = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        tellPage(type.c_str(), text.c_str());
    });
}

bool BrowserServices::openURL(const std::string& url) {
    std::string scheme = schemeOf(url);
    if (!hasHandlerForScheme(scheme))
        return false;
    // True means the address was handed to the browser, not that a page opened.
    return openInBrowser(url.c_str(), scheme == "mailto");
}

bool BrowserServices::share(const std::string& text, const std::string& url) {
    return shareInBrowser(text.c_str(), url.c_str());
}

bool BrowserServices::hasHandlerForScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

std::vector<std::string> BrowserServices::preferredLanguages() {
    std::vector<std::string> languages;
    char* text = browserLanguages();
    if (!text)
        return languages;
    std::string all = text;
    std::free(text);
    // The bound is <= so that the last code, which no newline follows, ends at all.size().
    // "de\n\nen" gives "de" from 0 to 2, skips the empty line at 3, gives "en" from 4 to 6, then
    // stops at 7.
    for (size_t at = 0; at <= all.size();) {
        size_t end = std::min(all.find('\n', at), all.size());
        if (end > at)
            languages.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return languages;
}

}  // namespace tk::platform
