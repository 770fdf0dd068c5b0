#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Shared/OtherApp.h"
#include "VexaKit/Sources/VexaKit/TableViewController.h"
#include "toolkit/services/MailComposeViewController.h"

namespace tk {
class Button;
}

// The parents' menu, reached through the parental gate: settings, support
// (feedback, review, share), the maker's other games and the second brand's
// apps, and the privacy policy below the list. Shown modally as the root of
// its own navigation stack.
class MenuViewController : public TableViewController,
                           public tk::MailComposeViewControllerDelegate {
  public:
    static constexpr const char* kCellIdentifier = "CGStandardCellIdentifier";
    static constexpr double kRowHeight = 48;
    static constexpr double kHeaderHeight = 62;

    enum class Sections { General, Support, OtherApps, VexaApps };
    enum class GeneralRows { Settings };
    enum class SupportRows { Feedback, LeaveAReview, Share };

    MenuViewController();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // The close control at the left of the navigation bar, made on first use.
    std::shared_ptr<tk::Button> backButton();
    void didSelectCloseMenu();
    void presentPrivacyPolicy();
    // The menu's answers for the support rows.
    void requestReview();
    void presentFeedbackMail();

    void mailComposeController(tk::MailComposeViewController& controller,
                               tk::MailComposeResult result,
                               const std::optional<std::string>& error) override;

    // --- the table ---
    void registerCells(tk::TableView& table) override;
    int numberOfSections() override;
    int numberOfRowsInSection(int section) override;
    std::string cellIdentifier(const tk::IndexPath& indexPath) override;
    void configureCell(tk::TableViewCell& cell, tk::TableView& table,
                       const tk::IndexPath& indexPath) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(tk::TableView& table,
                                                                int section) override;
    std::shared_ptr<tk::View> tableViewViewForHeaderInSection(tk::TableView& table,
                                                              int section) override;
    double tableViewHeightForRowAtIndexPath(tk::TableView& table,
                                            const tk::IndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(tk::TableView& table, int section) override;
    void tableViewDidSelectRowAtIndexPath(tk::TableView& table,
                                          const tk::IndexPath& indexPath) override;

    // This app's name, as its own entry of the maker's games gives it (empty
    // without one).
    const std::string& displayName() const { return displayName_; }

  private:
    void buildFooter();
    void presentFeedbackAlert();
    void share(const tk::IndexPath& indexPath);
    // The entry of an app row, none for other rows.
    const OtherApp* appAt(const tk::IndexPath& indexPath) const;
    // The second brand's apps say where they lead and go with a swish.
    void offerStorePage(const OtherApp& app, bool secondBrand);

    std::shared_ptr<tk::Button> backButton_;
    std::vector<OtherApp> qgApps_;
    std::vector<OtherApp> vexaApps_;
    std::optional<OtherApp> ownEntry_;
    std::string displayName_;
};
