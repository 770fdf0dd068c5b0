#include "platform/web/BrowserNotifications.h"

#include <emscripten.h>

#include <functional>
#include <memory>

#include "toolkit/services/UserNotificationCenter.h"

namespace tk::platform {

namespace {

using Answer = std::function<void(bool)>;

// Asks once; the answer comes back, once, through zimbleNotificationAnswer
// with the pending answer's address. A browser without notifications (or one
// that says no without asking) answers no.
// clang-format off
EM_JS(void, askNotificationPermission, (Answer * pending), {
    // Some browsers answer through the callback, others through the promise.
    var answered = false;
    function answer(granted) {
        if (answered)
            return;
        answered = true;
        _zimbleNotificationAnswer(pending, granted ? 1 : 0);
    }
    if (typeof Notification === 'undefined') {
        setTimeout(
            function() { answer(false); }, 0);
        return;
    }
    if (Notification.permission !== 'default') {
        setTimeout(
            function() { answer(Notification.permission === 'granted'); }, 0);
        return;
    }
    var asked = Notification.requestPermission(function(p) { answer(p === 'granted'); });
    if (asked && asked.then)
        asked.then(
            function(p) { answer(p === 'granted'); }, function() { answer(false); });
});
// clang-format on

// clang-format off
EM_JS(void, showNotification, (const char* title, const char* body), {
    if (typeof Notification === 'undefined' || Notification.permission !== 'granted')
        return;
    try {
        new Notification(UTF8ToString(title), {body : UTF8ToString(body), icon : 'icon-192.png'});
    } catch (error) {
        // Some phones show notifications only from a service worker.
        console.warn('zimble: notification not shown', error);
    }
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void zimbleNotificationAnswer(Answer* pending, int granted) {
    std::unique_ptr<Answer> answer(pending);
    (*answer)(granted != 0);
}

UserNotificationCenter::AuthorizationPrompt BrowserNotifications::prompt() {
    return [](Answer answer) { askNotificationPermission(new Answer(std::move(answer))); };
}

UserNotificationCenter::Presenter BrowserNotifications::presenter() {
    return [](const NotificationRequest& request) {
        showNotification(request.content.title.c_str(), request.content.body.c_str());
    };
}

}  // namespace tk::platform
