#pragma once

#include <memory>
#include <optional>
#include <string>

#include "settings/QGTableViewController.h"
#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"

class ZBSLevelView;
namespace tk {
class Button;
class Control;
class GradientLayer;
class LayoutConstraint;
}  // namespace tk

// The parents' settings: a live Classic level of four dots in the upper
// half, and below it one row per setting. Every control writes the settings
// store the moment it changes and then shows the change on the preview.
// Presented in a navigation stack of its own; the close button dismisses
// it, the Music row pushes the music picker.
class SettingsViewController : public QGTableViewController {
  public:
    enum Section {
        kBorderSection,
        kSizeSection,
        kSpeedSection,
        kVibrateSection,
        kGradientSection,
        kMaxLevelSection,
        kMusicSection,
        kPopSoundSection,
        kSectionCount
    };
    static constexpr double kRowHeight = 100;
    static constexpr int kPreviewLevel = 4;
    static constexpr double kPreviewBarHeight = 8;

    SettingsViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void finishTableViewSetup(tk::TableView& tableView) override;
    void registerCellsForTableView(tk::TableView& tableView) override;
    void installConstraintsForTableView(tk::TableView& tableView, tk::View& onView) override;
    std::string identifierForTableViewCellInTableView(tk::TableView& tableView,
                                                      const tk::IndexPath& indexPath) override;
    void configureTableViewCell(tk::TableViewCell& cell, tk::TableView& tableView,
                                const tk::IndexPath& indexPath) override;
    int numberOfSectionsInTableView(tk::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(tk::TableView& tableView, int section) override;
    double tableViewHeightForRowAtIndexPath(tk::TableView& tableView,
                                            const tk::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(tk::TableView& tableView,
                                          const tk::IndexPath& indexPath) override;

    // --- control actions ---
    void borderSizeChangedAction(tk::Control& sender);
    void sizeChangedAction(tk::Control& sender);
    void speedChangedAction(tk::Control& sender);
    void vibrateChangedAction(tk::Control& sender);
    void backgroundGradientChanged(tk::Control& sender);
    void maxLevelChangedAction(tk::Control& sender);
    void popSoundChangedAction(tk::Control& sender);

    // "Unlimited Dots", or "%ld Dots" of the stored maximum level.
    static std::string nameForNumberOfDots();
    void setLabelForNumberOfDots();
    void showGradient();
    void displayMusicPicker();
    void didSelectCloseMenu();

    const std::shared_ptr<ZBSLevelView>& preview() const { return preview_; }
    // The tie of the table's top to the preview's bottom, replaced with the
    // preview.
    const std::shared_ptr<tk::LayoutConstraint>& previewTie() const { return previewTie_; }
    const std::shared_ptr<tk::Button>& closeButton();
    tk::Color baseColor();
    const std::shared_ptr<tk::GradientLayer>& tableGradient();

  private:
    void rebuildPreview();

    std::shared_ptr<ZBSLevelView> preview_;
    std::optional<tk::Color> baseColor_;
    std::shared_ptr<tk::GradientLayer> tableGradient_;
    std::shared_ptr<tk::Button> closeButton_;
    std::shared_ptr<tk::LayoutConstraint> previewTie_;
    // The root view's size the preview was made for.
    tk::Size previewMadeFor_;
};
