/*
 * Limits how often a review card appears and shows it over the topmost screen. requestReview()
 * reads the stored prompt times, lets mayPrompt() count the recent ones, records the new time and
 * leaves showCard() to a later turn of the main loop. The times live in UserDefaults as one
 * space-separated string, which shownTimes() parses and remember() rewrites. The card's Review
 * button opens the link that appStoreLink() joins from two configuration values.
 */
#include "toolkit/services/StoreReviewController.h"

#include <sstream>

#include "toolkit/controls/AlertController.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/SystemServices.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Window.h"

namespace tk {

namespace {

std::vector<double> shownTimes() {
    std::vector<double> times;
    std::istringstream in(
        UserDefaults::standard().stringForKey(StoreReviewController::kPromptTimesKey).value_or(""));
    // Parsing stops at the first piece that is not a number, so a damaged string still yields the
    // times before it.
    for (double t; in >> t;)
        times.push_back(t);
    return times;
}

// The last few times only: older ones no longer count.
void remember(std::vector<double> times, double now) {
    times.push_back(now);
    std::ostringstream out;
    // With 17 significant digits a double comes back from text unchanged; the default of 6 would
    // round large wall times coarsely.
    out.precision(17);
    // With 4 times after the push and a maximum of 3, first is 1 and the oldest is dropped. The
    // test also keeps the unsigned subtraction from wrapping.
    size_t first = times.size() > size_t(StoreReviewController::kMaximumPrompts)
                       ? times.size() - StoreReviewController::kMaximumPrompts
                       : 0;
    for (size_t i = first; i < times.size(); ++i)
        out << (i > first ? " " : "") << times[i];
    UserDefaults::standard().setObject(out.str(), StoreReviewController::kPromptTimesKey);
}

// The screen on top of the key window, which a card is presented over.
ViewController* topScreen() {
    auto window = Application::shared().keyWindow();
    if (!window || !window->rootViewController())
        return nullptr;
    ViewController* top = window->rootViewController().get();
    while (ViewController* above = top->presentedViewController()) {
        // A screen already on its way out is passed over, and the card goes on the one that
        // presented it.
        if (above->isBeingDismissed())
            break;
        top = above;
    }
    return top;
}

void showCard() {
    ViewController* top = topScreen();
    if (!top)
        return;
    std::string name = Bundle::main().infoValue("CFBundleDisplayName").value_or("");
    if (name.empty())
        name = Bundle::main().infoValue("CFBundleName").value_or("this app");
    auto card = AlertController::alertControllerWithTitle(
        withObject(localized("Enjoying %@?"), name),
        localized("Leave a review in the store to help others find it."),
        AlertControllerStyle::Alert);
    card->addAction(AlertAction::actionWithTitle(localized("Not Now"), AlertActionStyle::Cancel));
    card->addAction(AlertAction::actionWithTitle(
        localized("Review"), AlertActionStyle::Default, [](AlertAction&) {
            std::string link = StoreReviewController::appStoreLink();
            if (!link.empty())
                Application::shared().openURL(link);
        }));
    top->presentViewController(card, true);
}

}  // namespace

bool StoreReviewController::mayPrompt(const std::vector<double>& shownAt, double now) {
    int recent = 0;
    // Times after now, as when the clock was set back, do not count, nor does one exactly
    // kPromptPeriod old.
    for (double t : shownAt)
        if (t <= now && now - t < kPromptPeriod)
            ++recent;
    return recent < kMaximumPrompts;
}

std::string StoreReviewController::appStoreLink() {
    auto page = Bundle::main().configurationValue("appStoreAppPageURL");
    auto id = Bundle::main().configurationValue("appStoreId");
    if (!page || page->empty() || !id || id->empty())
        return {};
    return *page + *id;
}

void StoreReviewController::requestReview() {
    emitEvent("review");
    if (!SystemServices::shared().showsSystemPrompts())
        return;
    double now = RunLoop::main().wallTime();
    auto times = shownTimes();
    if (!mayPrompt(times, now))
        return;
    // Recorded before the card appears, so a second request in the same turn already counts this
    // one. The time stays recorded even if showCard() finds no screen.
    remember(std::move(times), now);
    // After the tap that asked has been handled, as a system prompt would.
    RunLoop::main().async([] { showCard(); });
}

}  // namespace tk
