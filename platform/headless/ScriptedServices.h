#pragma once

#include <functional>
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

    // A permission question asked before the script answered it waits here.
    std::function<void(bool)> notificationQuestion;

    // The permission question: answered at once with the script's answer,
    // or when the script gives one.
    void askNotificationPermission(std::function<void(bool)> answer) {
        if (auto given = takeNotificationAnswer())
            answer(*given);
        else
            notificationQuestion = std::move(answer);
    }
    void answerNotificationPermission(bool yes) {
        if (auto question = std::move(notificationQuestion)) {
            notificationQuestion = nullptr;
            question(yes);
        } else {
            notificationAnswer = yes;
        }
    }

    std::optional<bool> takeNotificationAnswer() {
        auto answer = notificationAnswer;
        notificationAnswer.reset();
        return answer;
    }
    void reset() { *this = ScriptedServices{}; }
};

}  // namespace tk::platform
