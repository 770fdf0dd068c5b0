/*
 * Keeps notification requests and the user's permission in a JSON file and delivers each request
 * when its time comes. New requests, answers and deliveries go through update(), which re-reads
 * the file under a lock, applies the change and saves. armTimer() sets one timer for the earliest
 * request; when it fires, deliverDue() lets moveOnDue() remove or advance what is due, then
 * presents it. load() must run before the rest, since it sets the path they use; current() calls
 * it on each access.
 */
#include "toolkit/services/UserNotificationCenter.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "toolkit/controls/AlertController.h"
#include "toolkit/foundation/AtomicFile.h"
#include "toolkit/foundation/BoundedFile.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/JSONFields.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Window.h"

namespace tk {

namespace {

constexpr const char* kFileName = "notifications.json";

std::string statePath() {
    return (std::filesystem::path(UserDefaults::dataDirectory()) / kFileName).string();
}

nlohmann::json toJson(const NotificationRequest& r) {
    nlohmann::json attachments = nlohmann::json::array();
    for (const auto& a : r.content.attachments)
        attachments.push_back({{"identifier", a.identifier}, {"path", a.path}});
    return {{"identifier", r.identifier},   {"title", r.content.title},
            {"body", r.content.body},       {"sound", r.content.sound},
            {"attachments", attachments},   {"interval", r.trigger.timeInterval},
            {"repeats", r.trigger.repeats}, {"next", r.nextTriggerDate}};
}

// A request as toJson() wrote it; nothing when any field is missing, of
// another type or out of range.
std::optional<NotificationRequest> fromJson(const nlohmann::json& j) {
    auto identifier = jsonText(j, "identifier");
    auto title = jsonText(j, "title");
    auto body = jsonText(j, "body");
    auto sound = jsonBoolean(j, "sound");
    auto interval = jsonNumber(j, "interval");
    auto repeats = jsonBoolean(j, "repeats");
    auto next = jsonNumber(j, "next");
    const auto* attachments = jsonField(j, "attachments");
    // The interval must be finite and above 0 because moveOnDue() divides by it; the negated
    // comparison rejects NaN as well.
    if (!identifier || identifier->empty() || !title || !body || !sound || !interval ||
        !(*interval > 0) || !std::isfinite(*interval) || !repeats || !next ||
        !std::isfinite(*next) || !attachments || !attachments->is_array())
        return std::nullopt;
    NotificationRequest r;
    r.identifier = *identifier;
    r.content = {*title, *body, *sound, {}};
    r.trigger = {*interval, *repeats};
    r.nextTriggerDate = *next;
    for (const auto& item : *attachments) {
        auto id = jsonText(item, "identifier");
        auto path = jsonText(item, "path");
        // One bad attachment rejects the whole request, which read() then counts as a single
        // damaged entry.
        if (!id || !path)
            return std::nullopt;
        r.content.attachments.push_back({*id, *path});
    }
    return r;
}

nlohmann::json eventFields(const std::string& action, const NotificationRequest& r) {
    return {{"action", action},
            {"id", r.identifier},
            {"title", r.content.title},
            {"body", r.content.body},
            {"interval", r.trigger.timeInterval},
            {"repeats", r.trigger.repeats}};
}

// Null when there is no key window or it has no root screen; askUser() then answers with a
// refusal.
ViewController* topViewController() {
    auto window = Application::shared().keyWindow();
    ViewController* top = window ? window->rootViewController().get() : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

}  // namespace

std::optional<NotificationAttachment> NotificationAttachment::make(const std::string& identifier,
                                                                   const std::string& path) {
    // The file is read only to learn whether it can be; the content is dropped and the attachment
    // keeps just the path.
    std::string data, problem;
    if (path.empty() || readBoundedFile(path, data, problem) != FileReadResult::Read)
        return std::nullopt;
    return NotificationAttachment{identifier, path};
}

UserNotificationCenter& UserNotificationCenter::current() {
    static UserNotificationCenter center;
    // Its observers went with the notification centre's reset.
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        // The timer's callback captures this object, and the assignment below loses the pointer to
        // it, so it is stopped first.
        if (center.timer_)
            center.timer_->invalidate();
        center = UserNotificationCenter();
    });
    // Runs on each access to follow a change of data folder; while the folder stays the same,
    // load() returns after comparing paths.
    center.load();
    return center;
}

void UserNotificationCenter::start() {
    load();
    if (started_)
        return;
    started_ = true;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(kApplicationDidFinishLaunchingNotification, nullptr, [this](auto&) {
        load();
        // Must come before armTimer(): with overdue requests still pending, the timer would fire
        // at once and deliver them late.
        catchUp();
        armTimer();
    });
    center.addObserver(kSignificantTimeChangeNotification, nullptr, [this](auto&) {
        // A jump of the clock can make requests due at once and leaves the armed delay wrong, so
        // both are worked out again.
        deliverDue();
        armTimer();
    });
    // The run loop drops its timers as the app ends; the next launch arms
    // a new one, and asks again what was left unanswered.
    center.addObserver(kApplicationWillTerminateNotification, nullptr, [this](auto&) {
        timer_.reset();
        // With this cleared, an answer that still arrives is ignored by the test in
        // requestAuthorization().
        asking_ = false;
        waiting_.clear();
    });
}

void UserNotificationCenter::load() {
    std::string path = statePath();
    if (path == loadedFrom_)
        return;
    // Set before read(), which takes its file name from here.
    loadedFrom_ = path;
    asking_ = false;
    // Requests waiting on the former folder's question are forgotten; their completions are not
    // called.
    waiting_.clear();
    read();
}

void UserNotificationCenter::read() {
    // read() runs again in each update(), so the old state goes first or the requests would pile
    // up twice. A missing file then means no requests and no decision yet.
    authorized_.reset();
    pending_.clear();
    std::string text, problem;
    auto result = readBoundedFile(loadedFrom_, text, problem);
    if (result == FileReadResult::Missing)
        return;
    nlohmann::json json;
    if (result == FileReadResult::Read) {
        json = nlohmann::json::parse(text, nullptr, false);
        if (!json.is_object())
            problem = "it is not a notification state";
    }
    size_t damaged = 0;
    if (problem.empty()) {
        // A missing "authorized" is normal and means the user has not decided. A missing "pending"
        // counts as damage, because save() writes it even when the list is empty.
        if (const auto* a = jsonField(json, "authorized")) {
            if (a->is_boolean())
                authorized_ = a->get<bool>();
            else
                ++damaged;
        }
        const auto* p = jsonField(json, "pending");
        if (!p || !p->is_array())
            ++damaged;
        else
            for (const auto& item : *p) {
                if (auto request = fromJson(item))
                    pending_.push_back(*request);
                else
                    ++damaged;
            }
        if (damaged == 0)
            return;
    }
    reportDamagedFile("Notification state", loadedFrom_, problem, damaged, log);
    // What was kept is written back; the damaged original is aside.
    if (problem.empty())
        save();
}

void UserNotificationCenter::update(const std::function<bool()>& change) {
    {
        // Another process (the session's short delivery run) may have
        // changed the file since this one last read it.
        FileLock lock(loadedFrom_ + ".lock");
        // Replaces pending_ and authorized_ with what the file holds, so a change made to them
        // before update() would be lost. Changes belong inside the callback.
        read();
        // A false result skips the write, so a pass that finds nothing due leaves the file alone.
        if (change())
            save();
    }
    // Runs after the block has released the file lock, and even without a change of our own, since
    // read() may have brought in another process's requests.
    if (scheduler_)
        scheduler_(pending_);
}

void UserNotificationCenter::save() {
    nlohmann::json pending = nlohmann::json::array();
    for (const auto& r : pending_)
        pending.push_back(toJson(r));
    nlohmann::json json = {{"pending", pending}};
    // Left out while undecided, so the next read() can still tell "not asked" from "refused".
    if (authorized_)
        json["authorized"] = *authorized_;
    std::string failure;
    if (!writeFileAtomically(
            loadedFrom_, json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
            failure))
        log("Notification state " + loadedFrom_ + " cannot be written (" + failure + ")");
}

void UserNotificationCenter::requestAuthorization(unsigned options,
                                                  std::function<void(bool)> completion) {
    (void)options;  // every kind the app asks for is granted or refused together
    // Puts the completion on a later turn of the main loop whether the answer is already known or
    // still to come, so callers see the same order in both cases.
    auto finish = [completion = std::move(completion)](bool granted) {
        if (completion)
            RunLoop::main().async([completion, granted] { completion(granted); });
    };
    if (authorized_) {
        finish(*authorized_);
        return;
    }
    // Queued before the asking_ test, so requests made while the question is open share its one
    // answer.
    waiting_.push_back(std::move(finish));
    if (asking_)
        return;
    asking_ = true;
    emitEvent("notification", {{"action", "authorization"}});
    // A copy, because load() may switch loadedFrom_ to another folder before the user answers.
    std::string asked = loadedFrom_;
    askUser([this, asked](bool granted) {
        // An answer for a data folder no longer in use has nobody to tell.
        if (asked != loadedFrom_ || !asking_)
            return;
        asking_ = false;
        // The answer is set inside the callback because update() first reads the file again, which
        // would overwrite it.
        update([&] {
            authorized_ = granted;
            return true;
        });
        // Taken out before the calls, so the loop does not run over a member that could change;
        // clear() gives the moved-from list a known state.
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& w : waiting)
            w(granted);
    });
}

void UserNotificationCenter::askUser(std::function<void(bool)> answer) {
    // A prompt set here replaces the alert altogether and answers through the same callback.
    if (prompt_) {
        prompt_(std::move(answer));
        return;
    }
    // The app asks while its first screen is still being built: the alert
    // waits for the window.
    RunLoop::main().async([answer = std::move(answer)] {
        ViewController* top = topViewController();
        if (!top) {
            answer(false);
            return;
        }
        std::string app = Bundle::main().infoValue("CFBundleDisplayName").value_or("This app");
        auto alert = AlertController::alertControllerWithTitle(
            withObject(localized("\u201c%@\u201d Would Like to Send You Notifications"), app),
            localized("Notifications may include alerts, sounds and icon badges."),
            AlertControllerStyle::Alert);
        alert->addAction(AlertAction::actionWithTitle(localized("Don't Allow"),
                                                      AlertActionStyle::Cancel,
                                                      [answer](auto&) { answer(false); }));
        alert->addAction(AlertAction::actionWithTitle(localized("Allow"), AlertActionStyle::Default,
                                                      [answer](auto&) { answer(true); }));
        top->presentViewController(alert, true, nullptr);
    });
}

void UserNotificationCenter::addNotificationRequest(NotificationRequest request,
                                                    std::function<void(bool)> completion) {
    // An undecided permission counts as refused, so a request added before the user has answered
    // fails.
    bool ok = authorized_.value_or(false) && request.trigger.timeInterval > 0 &&
              !request.identifier.empty();
    if (ok) {
        // Overwrites whatever the caller put there: added at 1000 with an interval of 60, the
        // request is first due at 1060.
        request.nextTriggerDate = RunLoop::main().wallTime() + request.trigger.timeInterval;
        // Erasing before the push makes adding a known identifier a replacement, with its time
        // starting over.
        update([&] {
            std::erase_if(pending_,
                          [&](const auto& r) { return r.identifier == request.identifier; });
            pending_.push_back(request);
            return true;
        });
        emitEvent("notification", eventFields("add", request));
        // The new request may be the earliest, or may have replaced the earliest, so the timer is
        // set again.
        armTimer();
    }
    if (completion)
        RunLoop::main().async([completion, ok] { completion(ok); });
}

void UserNotificationCenter::catchUp() {
    // The family has come back by itself: what fell due while the app was
    // closed is not shown late, and a repeating request keeps its rhythm.
    update([this] { return !moveOnDue().empty(); });
}

void UserNotificationCenter::deliverDue() {
    std::vector<NotificationRequest> due;
    update([&] {
        due = moveOnDue();
        return !due.empty();
    });
    // Presented after update() has returned: the lock is free, the file already has these requests
    // moved on, and a presenter that adds a request does not disturb this separate list.
    for (const auto& r : due) {
        emitEvent("notification", eventFields("deliver", r));
        if (presenter_)
            presenter_(r);
    }
}

void UserNotificationCenter::deliverDueRequests() {
    load();
    deliverDue();
}

std::vector<NotificationRequest> UserNotificationCenter::moveOnDue() {
    // One reading of the clock serves the whole pass, so all requests are judged against the same
    // moment.
    double now = RunLoop::main().wallTime();
    std::vector<NotificationRequest> due;
    std::erase_if(pending_, [&](NotificationRequest& r) {
        if (r.nextTriggerDate > now)
            return false;
        // Copied before the time moves on, so the delivered request carries the due time that was
        // reached.
        due.push_back(r);
        if (!r.trigger.repeats)
            return true;
        // However long the gap, the next time lies a whole number of
        // intervals on, after now.
        double steps = std::floor((now - r.nextTriggerDate) / r.trigger.timeInterval) + 1;
        // Due at 100 with an interval of 60 and now at 250, floor(150 / 60) + 1 gives 3 steps and
        // a next time of 280. With now exactly 100 it is 1 step, to 160.
        r.nextTriggerDate += steps * r.trigger.timeInterval;
        // An interval too small to move the time on would fall due for ever.
        return !(r.nextTriggerDate > now);
    });
    return due;
}

void UserNotificationCenter::armTimer() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    // No timer is set outside a running app; deliverDueRequests() can still deliver what is due
    // there.
    if (pending_.empty() || !Application::shared().isRunning())
        return;
    // One timer for the earliest request is enough, because its callback arms the next one.
    // Reading front() relies on the empty test above.
    double next = pending_.front().nextTriggerDate;
    for (const auto& r : pending_)
        next = std::min(next, r.nextTriggerDate);
    // An overdue request gives a negative difference, which becomes a delay of 0.
    double delay = std::max(0.0, next - RunLoop::main().wallTime());
    timer_ = RunLoop::main().scheduleTimer(delay, false, [this](Timer&) {
        // Dropped first because it has just fired, so armTimer() does not invalidate the timer
        // whose callback is still running.
        timer_.reset();
        deliverDue();
        armTimer();
    });
}

}  // namespace tk
