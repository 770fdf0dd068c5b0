/*
 * Runs a menu table whose contents follow from section and row numbers cast to `Sections` and
 * `SupportRows`. The row counts, cell contents, header titles and tap handling each switch on
 * these casts, so they must agree on the order of the enumerators. The two app lists are read at
 * construction, and `appAt` turns an index path into an entry of one of them. A tap then leads to
 * a settings screen, an alert, the share sheet or a store link. Button targets and the mail
 * delegate come from `shared_from_this()`, so a `shared_ptr` must own the menu before its view
 * loads.
 */
#include "Shared/MenuViewController.h"

#include "Shared/SettingsTableViewCell.h"
#include "VexaKit/Sources/VexaKit/WebViewController.h"
#include "app/AnalyticsManager.h"
#include "audio/QGSoundEngine.h"
#include "settings/SettingsViewController.h"
#include "toolkit/controls/ActivityViewController.h"
#include "toolkit/controls/AlertController.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Image.h"
#include "toolkit/controls/Label.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/lists/LayoutAnchor.h"
#include "toolkit/services/StoreReviewController.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"

namespace {

// A name the colour catalogue does not know gives white, so callers get a usable colour without
// checking an optional.
tk::Color catalogue(const char* name) {
    return tk::Color::named(name).value_or(tk::Color::white());
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here.
// `displayName_` reads `ownEntry_`, so `ownEntry_` must stay declared before it. Without an own
// entry the name is empty, and mail and sharing then stop early.
MenuViewController::MenuViewController()
    : qgApps_(OtherApp::QGApps()),
      vexaApps_(OtherApp::VexaApps()),
      ownEntry_(OtherApp::ownEntry()),
      displayName_(ownEntry_ ? ownEntry_->name : std::string()) {}

void MenuViewController::viewDidLoad() {
    TableViewController::viewDidLoad();
    view()->setBackgroundColor(catalogue("lightestGray"));
    setTitle(tk::localized("Menu"));
    navigationItem().largeTitleDisplayMode = tk::LargeTitleDisplayMode::Always;
    // Rows scrolled up collapse the title and pass under the bar's backdrop.
    if (auto* nav = navigationController())
        nav->navigationBar().setPrefersLargeTitles(true);
    // The bar gets the cached button, so later calls of `backButton()` return the very control
    // shown here.
    navigationItem().leftBarButtonItem = tk::BarButtonItem::withCustomView(backButton());
    buildFooter();
}

void MenuViewController::viewDidAppear(bool animated) {
    TableViewController::viewDidAppear(animated);
    AnalyticsManager::trackScreen("Menu Screen");
}

std::shared_ptr<tk::Button> MenuViewController::backButton() {
    if (backButton_)
        return backButton_;
    auto button = tk::Button::buttonWithType(tk::ButtonType::System);
    button->setImage(
        tk::Image::systemImageNamed("xmark", 20, tk::SymbolWeight::Bold, tk::SymbolScale::Default),
        tk::kControlStateNormal);
    button->setTintColor(tk::Color::label());
    button->setContentEdgeInsets({10, 0, 10, 10});
    // The size is taken after the image and the insets are set, so that both count in the button's
    // tappable area.
    button->sizeToFit();
    // `shared_from_this()` yields a base class pointer, and the cast brings back the type that the
    // member function pointer below needs. It throws when no `shared_ptr` owns the menu, so this
    // must not be reached from the constructor.
    auto self = std::dynamic_pointer_cast<MenuViewController>(shared_from_this());
    button->addTarget(self, &MenuViewController::didSelectCloseMenu,
                      tk::kControlEventTouchUpInside);
    backButton_ = button;
    return button;
}

void MenuViewController::buildFooter() {
    // The footer is sized by its frame: as wide as the view is at load time and 50 high. The
    // button inside is placed by constraints instead.
    auto footer = std::make_shared<tk::View>(tk::Rect(0, 0, view()->bounds().width(), 50));
    auto privacy = tk::Button::buttonWithType(tk::ButtonType::System);
    tk::AttributedText title(tk::localized("Privacy Policy"));
    tk::TextAttributes look;
    look.underlineStyle = tk::UnderlineStyle::Single;
    look.foregroundColor = tk::Color::secondaryLabel();
    title.addAttributes(look);
    privacy->setAttributedTitle(title, tk::kControlStateNormal);
    auto self = std::dynamic_pointer_cast<MenuViewController>(shared_from_this());
    privacy->addTarget(self, &MenuViewController::presentPrivacyPolicy,
                       tk::kControlEventTouchUpInside);
    footer->addSubview(privacy);
    auto p = tk::anchors(privacy);
    auto f = tk::anchors(footer);
    // Only the left edge and the vertical centre are pinned, so the button keeps the width its
    // title needs. The 16 matches the indent of the section headers.
    tk::LayoutConstraint::activateConstraints({
        p.left.constraintEqualToAnchor(f.left, 16),
        p.centerY.constraintEqualToAnchor(f.centerY),
    });
    tableView()->setTableFooterView(footer);
}

void MenuViewController::didSelectCloseMenu() {
    // The swish accompanies leaving; the same sound plays when a store alert is cancelled.
    QGSoundEngine::playSwishSound();
    dismissViewControllerAnimated(true);
}

void MenuViewController::presentPrivacyPolicy() {
    // The host comes from the app's configuration while the path is fixed here, so moving the site
    // needs no change in this method, but renaming the page does.
    std::string site = tk::Bundle::main().configurationValue("websiteHost").value_or("");
    auto web = std::make_shared<WebViewController>();
    web->setUrl("https://" + site + "/privacypolicy/index.html");
    presentViewController(web, true);
}

// --- the table ---

void MenuViewController::registerCells(tk::TableView& table) {
    // Registers the class under the identifier that `cellIdentifier` returns for each row. The
    // cast in `configureCell` relies on this pairing; with another cell class the rows would stay
    // unfilled.
    table.registerClass<SettingsTableViewCell>(kCellIdentifier);
}

int MenuViewController::numberOfSections() {
    // Must equal the number of enumerators in `Sections`. A new section needs this number, an
    // enumerator, and a case in the switches on row count, cell, title and tap.
    return 4;
}

int MenuViewController::numberOfRowsInSection(int section) {
    switch (static_cast<Sections>(section)) {
        case Sections::General:
            return 1;
        case Sections::Support:
            // One row for each enumerator of `SupportRows`: feedback, review and share. A fourth
            // action needs this count raised as well as its enumerator and cases.
            return 3;
        case Sections::OtherApps:
            return static_cast<int>(qgApps_.size());
        case Sections::VexaApps:
            return static_cast<int>(vexaApps_.size());
    }
    // Reached for a section number outside the enum, which then simply has no rows.
    return 0;
}

std::string MenuViewController::cellIdentifier(const tk::IndexPath&) {
    return kCellIdentifier;
}

void MenuViewController::configureCell(tk::TableViewCell& tableCell, tk::TableView&,
                                       const tk::IndexPath& indexPath) {
    auto* cell = dynamic_cast<SettingsTableViewCell*>(&tableCell);
    if (!cell)
        return;
    // The cell is told its row and the section's row count, from which it can tell the ends of a
    // group. The single settings row passes 0 and 1, and the share row passes 2 and 3.
    cell->setCornersForRow(indexPath.row, numberOfRowsInSection(indexPath.section));
    auto symbol = [](const char* name) { return tk::Image::systemImageNamed(name); };
    auto chevron = symbol("chevron.right");
    switch (static_cast<Sections>(indexPath.section)) {
        case Sections::General:
            // The text is translated first and the name put in afterwards. The lookup key
            // therefore stays the same for any app name, and a translation can move the
            // placeholder to where its grammar wants it.
            cell->setTitle(tk::withObject(tk::localized("%@ Settings"), displayName_));
            cell->setIcon(symbol("gear"));
            cell->setRightIcon(chevron);
            return;
        case Sections::Support:
            switch (static_cast<SupportRows>(indexPath.row)) {
                case SupportRows::Feedback:
                    cell->setTitle(tk::localized("Contact Developer"));
                    cell->setIcon(symbol("bubble.fill"));
                    break;
                case SupportRows::LeaveAReview:
                    cell->setTitle(tk::withObject(tk::localized("Review %@"), displayName_));
                    cell->setIcon(symbol("star.fill"));
                    break;
                case SupportRows::Share:
                    cell->setTitle(tk::withObject(tk::localized("Share %@"), displayName_));
                    cell->setIcon(symbol("square.and.arrow.up.fill"));
                    break;
            }
            cell->setRightIcon(chevron);
            return;
        case Sections::OtherApps:
        case Sections::VexaApps:
            // App entries differ in data alone, so both lists share this branch and `appAt` picks
            // the list by section.
            if (const OtherApp* app = appAt(indexPath)) {
                cell->setTitle(app->name);
                cell->setIcon(tk::Image::named(app->icon));
                // Table cells are reused, so a chevron left from a settings or support row has to
                // be cleared explicitly.
                cell->setRightIcon(nullptr);
            }
            return;
    }
}

std::optional<std::string> MenuViewController::tableViewTitleForHeaderInSection(tk::TableView&,
                                                                                int section) {
    switch (static_cast<Sections>(section)) {
        case Sections::General:
            return tk::localized("General");
        case Sections::Support:
            return tk::localized("Support");
        case Sections::OtherApps:
            return tk::localized("Other Quibbo's Games");
        case Sections::VexaApps:
            return tk::localized("Other Apps by Orvel");
    }
    // A section number outside the enum has no title; the optional lets the caller tell that from
    // an empty text.
    return std::nullopt;
}

std::shared_ptr<tk::View> MenuViewController::tableViewViewForHeaderInSection(tk::TableView& table,
                                                                              int section) {
    auto header = std::make_shared<tk::View>();
    header->setBackgroundColor(catalogue("lightestGray"));
    auto label = std::make_shared<tk::Label>();
    // The text comes from the title method, so the custom header and the plain title cannot drift
    // apart.
    label->setText(tableViewTitleForHeaderInSection(table, section));
    label->setTextColor(catalogue("blackIsh"));
    label->setFont(tk::Font::named("Poppins-Bold", 16));
    header->addSubview(label);
    auto l = tk::anchors(label);
    auto h = tk::anchors(header);
    auto safe = tk::safeAreaAnchors(header);
    // The label fills the header's height, while its sides follow the safe area so that a notch
    // does not cover the text in landscape. The trailing constant is negative because it moves the
    // edge inwards: in a header 320 wide without side insets the label runs from 16 to 304.
    tk::LayoutConstraint::activateConstraints({
        l.top.constraintEqualToAnchor(h.top),
        l.bottom.constraintEqualToAnchor(h.bottom),
        l.leading.constraintEqualToAnchor(safe.leading, 16),
        l.trailing.constraintEqualToAnchor(safe.trailing, -16),
    });
    return header;
}

double MenuViewController::tableViewHeightForRowAtIndexPath(tk::TableView&, const tk::IndexPath&) {
    return kRowHeight;
}

double MenuViewController::tableViewHeightForHeaderInSection(tk::TableView&, int) {
    return kHeaderHeight;
}

void MenuViewController::tableViewDidSelectRowAtIndexPath(tk::TableView& table,
                                                          const tk::IndexPath& indexPath) {
    // Deselecting comes first, so the highlight fades whichever action follows, including those
    // that return without showing anything.
    table.deselectRowAtIndexPath(indexPath, true);
    QGSoundEngine::playConfirmed();
    switch (static_cast<Sections>(indexPath.section)) {
        case Sections::General:
            // Settings gets a new navigation controller on each tap, so it opens as its own modal
            // stack rather than being pushed onto the menu's.
            presentViewController(std::make_shared<tk::NavigationController>(
                                      std::make_shared<SettingsViewController>()),
                                  true);
            return;
        case Sections::Support:
            switch (static_cast<SupportRows>(indexPath.row)) {
                case SupportRows::Feedback:
                    presentFeedbackAlert();
                    return;
                case SupportRows::LeaveAReview:
                    requestReview();
                    return;
                case SupportRows::Share:
                    share(indexPath);
                    return;
            }
            return;
        case Sections::OtherApps:
        case Sections::VexaApps:
            // The flag passed on is true just for the second brand's section; it selects the
            // wording and the sound of the alert.
            if (const OtherApp* app = appAt(indexPath))
                offerStorePage(*app, indexPath.section == int(Sections::VexaApps));
            return;
    }
}

// The pointer refers to an element of `qgApps_` or `vexaApps_`, so it holds only while the menu
// lives and the list is not changed. Code that runs later must copy what it needs, as
// `offerStorePage` does with the link.
const OtherApp* MenuViewController::appAt(const tk::IndexPath& indexPath) const {
    const std::vector<OtherApp>* apps = nullptr;
    if (indexPath.section == int(Sections::OtherApps))
        apps = &qgApps_;
    else if (indexPath.section == int(Sections::VexaApps))
        apps = &vexaApps_;
    // Rejects other sections and rows outside the list. With three entries row 2 gives the last
    // one, and row 3 or -1 gives null; for an empty list each row gives null.
    if (!apps || indexPath.row < 0 || indexPath.row >= int(apps->size()))
        return nullptr;
    return &(*apps)[indexPath.row];
}

// --- the rows' actions ---

void MenuViewController::presentFeedbackAlert() {
    auto alert = tk::AlertController::alertControllerWithTitle(
        tk::localized("I love feedback!"),
        tk::localized("Would you like to write an App Store review, or email the developer?"),
        tk::AlertControllerStyle::Alert);
    // The actions run after this method has returned. A weak pointer keeps them from holding the
    // menu alive through its own alert, and a tap after the menu is gone does nothing.
    std::weak_ptr<MenuViewController> weak =
        std::dynamic_pointer_cast<MenuViewController>(shared_from_this());
    alert->addAction(tk::AlertAction::actionWithTitle(
        tk::localized("Write a Review"), tk::AlertActionStyle::Default, [weak](tk::AlertAction&) {
            if (auto self = weak.lock())
                self->requestReview();
        }));
    alert->addAction(tk::AlertAction::actionWithTitle(
        tk::localized("Email Developer"), tk::AlertActionStyle::Default, [weak](tk::AlertAction&) {
            if (auto self = weak.lock())
                self->presentFeedbackMail();
        }));
    alert->addAction(
        tk::AlertAction::actionWithTitle(tk::localized("Cancel"), tk::AlertActionStyle::Cancel));
    presentViewController(alert, true);
}

// Serves both the review row and the alert's review button. No result comes back, so nothing here
// can depend on a review having been written.
void MenuViewController::requestReview() {
    tk::StoreReviewController::requestReview();
}

void MenuViewController::presentFeedbackMail() {
    // Checked before the mail form is created, so a device without a mail account gets an
    // explanation instead of a form that cannot send.
    if (!tk::MailComposeViewController::canSendMail()) {
        auto alert = tk::AlertController::alertControllerWithTitle(
            tk::localized("Error - Mail"), tk::localized("Unable to send mail from this device"),
            tk::AlertControllerStyle::Alert);
        alert->addAction(
            tk::AlertAction::actionWithTitle(tk::localized("OK"), tk::AlertActionStyle::Default));
        presentViewController(alert, true);
        return;
    }
    // Without its own entry the app does not know its name to sign with.
    if (!ownEntry_)
        return;
    auto& bundle = tk::Bundle::main();
    auto mail = std::make_shared<tk::MailComposeViewController>();
    // The delegate is what closes the form: without it `mailComposeController` would not be called
    // when the user is done.
    mail->setMailComposeDelegate(std::dynamic_pointer_cast<MenuViewController>(shared_from_this()));
    mail->setToRecipients({bundle.configurationValue("feedbackEmail").value_or("")});
    auto version = bundle.infoValue("CFBundleShortVersionString");
    // Joins the name and the version, so version 2.1 of an app named Foo gives "Foo - 2.1". A
    // missing or empty version gives "Foo - No Version".
    mail->setSubject(displayName_ + " - " +
                     (version && !version->empty() ? *version : std::string("No Version")));
    // The flag marks the body as HTML, which the paragraph tags need in order not to show as text.
    mail->setMessageBody("<p>" + tk::localized("Thanks for providing me feedback!") + "</p>", true);
    presentViewController(mail, true);
}

void MenuViewController::mailComposeController(tk::MailComposeViewController& controller,
                                               tk::MailComposeResult,
                                               const std::optional<std::string>&) {
    // Sent, saved, cancelled and failed are treated alike: the form closes, and the result and
    // error are not looked at.
    controller.dismissViewControllerAnimated(true);
}

void MenuViewController::share(const tk::IndexPath& indexPath) {
    // The link is empty without an own entry and also when that entry has no store id. In both
    // cases there is nothing to share and the tap ends here.
    std::string link = ownEntry_ ? ownEntry_->storeLink() : std::string();
    if (link.empty())
        return;
    // The whole sentence, name included, is the key translators see.
    const std::string shareText = "Check out " + displayName_;
    auto sheet = std::make_shared<tk::ActivityViewController>(std::vector<tk::ActivityItem>{
        tk::ActivityItem::text(tk::localized(shareText)),
        tk::ActivityItem::url(link),
    });
    // When the system takes over the sharing, the method ends here, so two share dialogs do not
    // appear for one tap.
    if (sheet->shareThroughSystem())
        return;
    // Where the sheet appears as a popover it needs a view to point at, and the tapped row serves
    // as that. This is the sole use of the index path.
    sheet->popoverSourceView = tableView()->cellForRowAtIndexPath(indexPath);
    presentViewController(sheet, true);
}

void MenuViewController::offerStorePage(const OtherApp& app, bool secondBrand) {
    std::string message = tk::withObject(secondBrand ? tk::localized("This will take you to %@.")
                                                     : tk::localized("Open %@ in the App Store?"),
                                         app.name);
    auto alert = tk::AlertController::alertControllerWithTitle(std::nullopt, message,
                                                               tk::AlertControllerStyle::Alert);
    alert->addAction(tk::AlertAction::actionWithTitle(
        tk::localized("Cancel"), tk::AlertActionStyle::Cancel,
        [](tk::AlertAction&) { QGSoundEngine::playSwishSound(); }));
    // The link is copied out now because `app` is a reference into one of the menu's lists, while
    // the OK action runs later. The action thus depends on neither the entry nor the menu.
    std::string link = app.storeLink();
    alert->addAction(tk::AlertAction::actionWithTitle(
        tk::localized("OK"), tk::AlertActionStyle::Default, [link, secondBrand](tk::AlertAction&) {
            // Tested before the sound, so a link that does not lead out of the app, such as one
            // left empty by a missing store id, ends silently.
            if (!tk::Application::leavesTheApp(link))
                return;
            if (secondBrand)
                QGSoundEngine::playSwishSound();
            else
                QGSoundEngine::playConfirmed();
            tk::Application::shared().openURL(link);
        }));
    presentViewController(alert, true);
}
