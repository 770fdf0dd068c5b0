#include "platform/web/BrowserServices.h"

#include <emscripten.h>

#include "toolkit/foundation/Events.h"

namespace tk::platform {

namespace {

EM_JS(void, handleEventInPage, (const char* typeText, const char* fieldsText), {
    var type = UTF8ToString(typeText);
    var fields = JSON.parse(UTF8ToString(fieldsText));
    window.dispatchEvent(
        new CustomEvent('zimble-event', {detail : {type : type, fields : fields}}));

    // Only web pages and mail leave the app: a link of any other scheme
    // (javascript:, file:, ...) could act inside this page.
    function open(url) {
        var scheme = String(url).split(':')[0].toLowerCase();
        if (scheme == = 'mailto')
            window.location.href = url;
        else if (scheme == = 'http' || scheme == = 'https')
            window.open(url, '_blank', 'noopener');
    }
    if (type == = 'open-url') {
        open(fields.url);
    } else if (type == = 'mail') {
        var to = [].concat(fields.to || []).map(encodeURIComponent).join(',');
        open('mailto:' + to + '?subject=' + encodeURIComponent(fields.subject || "") + '&body=' +
             encodeURIComponent(fields.body || ""));
    }
});

}  // namespace

void BrowserServices::install() {
    addEventSink([](const std::string& type, const nlohmann::json& fields) {
        std::string text = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        handleEventInPage(type.c_str(), text.c_str());
    });
}

}  // namespace tk::platform
