#pragma once

#include <optional>

namespace tk::platform {

// Answers a script gives ahead of time for system services that have no
// real counterpart headless. The service back ends read them here when
// they are asked (the next permission question takes the stored answer).
struct ScriptedServices {
    static ScriptedServices& shared();

    // grant-notifications: the answer to the next permission question.
    std::optional<bool> notificationAnswer;
    // can-send-mail: whether the device can send mail.
    bool canSendMail = false;

    std::optional<bool> takeNotificationAnswer() {
        auto answer = notificationAnswer;
        notificationAnswer.reset();
        return answer;
    }
    void reset() { *this = ScriptedServices{}; }
};

}  // namespace tk::platform
