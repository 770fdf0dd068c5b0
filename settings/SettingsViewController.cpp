/*
 * Shows the settings as a table of one-row sections in the lower half of the screen, with a small
 * level above it as a preview. Configuring a row reads the stored value into its slider or switch;
 * moving that control writes the store first and then, where needed, updates the preview, the
 * background or the row's label. The preview is built when the screen is about to appear and again
 * when the root view's size changes, and the table's top edge hangs from it. One base colour
 * serves both the plain and the gradient background.
 */
#include "settings/SettingsViewController.h"

#include <cstdio>

#include "app/AnalyticsManager.h"
#include "app/Constants.h"
#include "app/DotSetting.h"
#include "audio/QGSoundEngine.h"
#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"
#include "settings/MusicPickerTableViewController.h"
#include "settings/SettingsSliderTableViewCell.h"
#include "settings/SettingsSwitchTableViewCell.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Image.h"
#include "toolkit/controls/Slider.h"
#include "toolkit/controls/Switch.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/lists/LayoutAnchor.h"
#include "toolkit/ui/Font.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/NavigationController.h"

namespace {

tk::UserDefaults& store() {
    return tk::UserDefaults::standard();
}

// The cast is unchecked: an action that calls this may be attached only to a tk::Slider, as
// configureTableViewCell does.
float sliderValue(tk::Control& sender) {
    return static_cast<float>(static_cast<tk::Slider&>(sender).value());
}

bool switchIsOn(tk::Control& sender) {
    return static_cast<tk::Switch&>(sender).isOn();
}

}  // namespace

SettingsViewController::SettingsViewController() = default;

void SettingsViewController::viewDidLoad() {
    QGTableViewController::viewDidLoad();
    navigationItem().leftBarButtonItem = tk::BarButtonItem::withCustomView(closeButton());
}

// Builds the button on the first call and keeps it in a member, so later calls return the same one
// with its single target. The controller must already be owned by a shared_ptr, because the target
// comes from shared_from_this(); this cannot be called from the constructor.
const std::shared_ptr<tk::Button>& SettingsViewController::closeButton() {
    if (closeButton_)
        return closeButton_;
    closeButton_ = std::make_shared<tk::Button>(tk::ButtonType::Custom);
    auto cross =
        tk::Image::systemImageNamed("xmark", 20, tk::SymbolWeight::Bold, tk::SymbolScale::Default);
    closeButton_->setImage(cross ? cross->withTintColor(tk::Color::white()) : nullptr,
                           tk::kControlStateNormal);
    closeButton_->setTintColor(tk::Color::white());
    closeButton_->sizeToFit();
    closeButton_->addTarget(std::dynamic_pointer_cast<SettingsViewController>(shared_from_this()),
                            &SettingsViewController::didSelectCloseMenu,
                            tk::kControlEventTouchUpInside);
    return closeButton_;
}

void SettingsViewController::viewWillAppear(bool animated) {
    QGTableViewController::viewWillAppear(animated);
    AnalyticsManager::trackScreen("Settings Screen");
    backButton()->setHidden(true);
    rebuildPreview();

    auto table = tableView();
    // The order settles the stacking: the table above the preview just built, then the back button
    // above the table.
    view()->bringSubviewToFront(table.get());
    table->setBackgroundColor(Constants::randomDarkColor());
    auto button = backButton();
    view()->bringSubviewToFront(button.get());
}

// A presented screen gets its final size only after it was told it will
// appear: a preview made for the whole screen would reach under the table
// and past the sheet's edge, and its dots drift in that larger room.
void SettingsViewController::viewDidLayoutSubviews() {
    QGTableViewController::viewDidLayoutSubviews();
    // Comparing with the size the preview was made for stops a loop, since rebuilding adds views
    // and constraints that can bring on another layout. A root that goes from 400 by 800 to 400 by
    // 700 rebuilds once, giving a preview 350 high; the next pass finds equal sizes. Before the
    // first appearance there is no preview and nothing is rebuilt.
    if (preview_ && view()->bounds().size != previewMadeFor_)
        rebuildPreview();
}

// A new level of four dots, with new colours, on every appearance.
void SettingsViewController::rebuildPreview() {
    const auto& root = view();
    const tk::Rect bounds = root->bounds();
    previewMadeFor_ = bounds.size;
    if (preview_)
        preview_->removeFromSuperview();
    preview_ = ZBSLevelView::create({0, 0, bounds.width(), bounds.height() / 2}, kPreviewLevel,
                                    /*fadeIn=*/false);
    preview_->setUserInteractionEnabled(false);

    auto bar = std::make_shared<tk::View>();
    bar->setBackgroundColor(tk::Color::white());
    preview_->addSubview(bar);
    auto barAnchors = tk::anchors(bar);
    auto previewAnchors = tk::anchors(preview_);
    tk::LayoutConstraint::activateConstraints({
        barAnchors.left.constraintEqualToAnchor(previewAnchors.left),
        barAnchors.right.constraintEqualToAnchor(previewAnchors.right),
        barAnchors.height.constraintEqualToConstant(kPreviewBarHeight),
        barAnchors.bottom.constraintEqualToAnchor(previewAnchors.bottom),
    });

    // Under the table, also when made again after a layout.
    auto table = tableView();
    // The preview must join the root before the tie below is activated, so that both ends of the
    // constraint share an ancestor.
    root->insertSubviewBelow(preview_, table.get());
    // One tie only: the earlier preview's goes with it.
    if (previewTie_)
        previewTie_->setActive(false);
    // Supplies the edge that installConstraintsForTableView leaves open. In a root 800 high the
    // preview ends at 400, so the table runs from 400 to 800.
    previewTie_ = tk::anchors(*table).top.constraintEqualToAnchor(previewAnchors.bottom);
    previewTie_->setActive(true);
}

// Registers both identifiers that identifierForTableViewCellInTableView can return; a further one
// there needs its class registered here before a cell is dequeued.
void SettingsViewController::registerCellsForTableView(tk::TableView& tableView) {
    tableView.registerClass<SettingsSwitchTableViewCell>(SettingsSwitchTableViewCell::kIdentifier);
    tableView.registerClass<SettingsSliderTableViewCell>(SettingsSliderTableViewCell::kIdentifier);
}

void SettingsViewController::finishTableViewSetup(tk::TableView& tableView) {
    QGTableViewController::finishTableViewSetup(tableView);
    tableView.setTableHeaderView(nullptr);
    showGradient();
}

void SettingsViewController::installConstraintsForTableView(tk::TableView& tableView,
                                                            tk::View& onView) {
    // The top is tied to the preview on each appearance.
    auto table = tk::anchors(tableView);
    auto host = tk::anchors(onView);
    tk::LayoutConstraint::activateConstraints({
        table.bottom.constraintEqualToAnchor(host.bottom),
        table.left.constraintEqualToAnchor(host.left),
        table.right.constraintEqualToAnchor(host.right),
    });
}

std::string SettingsViewController::identifierForTableViewCellInTableView(
    tk::TableView&, const tk::IndexPath& indexPath) {
    switch (indexPath.section) {
        case kSizeSection:
        case kSpeedSection:
        case kMaxLevelSection:
            return SettingsSliderTableViewCell::kIdentifier;
        // The Border row has a slider too but lands here with the switches and the Music row.
        // Cells of this kind can therefore pass between rows with different accessories, and
        // configureTableViewCell has to reset them.
        default:
            return SettingsSwitchTableViewCell::kIdentifier;
    }
}

int SettingsViewController::numberOfSectionsInTableView(tk::TableView&) {
    return kSectionCount;
}

int SettingsViewController::tableViewNumberOfRowsInSection(tk::TableView&, int) {
    return 1;
}

double SettingsViewController::tableViewHeightForRowAtIndexPath(tk::TableView&,
                                                                const tk::IndexPath&) {
    return kRowHeight;
}

void SettingsViewController::configureTableViewCell(tk::TableViewCell& cell, tk::TableView&,
                                                    const tk::IndexPath& indexPath) {
    auto self = std::dynamic_pointer_cast<SettingsViewController>(shared_from_this());
    auto& label = cell.textLabel();
    label->setFont(tk::Font::named("Rubik-Bold", 18));
    label->setTextColor(tk::Color::white());
    // Beside a slider a long name in some languages would lose its end.
    label->setAdjustsFontSizeToFitWidth(true);
    // At 18 points the text may shrink to 13.5 and no further.
    label->setMinimumScaleFactor(0.75);
    // The Music row sets no accessory view, so without this a reused cell could still show another
    // row's switch or slider.
    cell.setAccessoryView(nullptr);
    // A reused cell may have been the Music row.
    cell.setAccessoryType(tk::TableViewCellAccessoryType::None);
    cell.setBackgroundColor(tk::Color::clear());

    // Makes a new slider on each configuration. The range is set before the value, so the value
    // meets this row's limits and not the control's defaults.
    auto slider = [&](double minimum, double maximum, double value,
                      void (SettingsViewController::*action)(tk::Control&)) {
        auto control = std::make_shared<tk::Slider>(tk::Rect(0, 0, 200, 50));
        control->setMinimumValue(minimum);
        control->setMaximumValue(maximum);
        control->setValue(value);
        control->addTarget(self, action, tk::kControlEventValueChanged);
        cell.setAccessoryView(control);
    };
    // A dot's slider shows the value its dots play with.
    auto dotSlider = [&](const DotSetting& setting,
                         void (SettingsViewController::*action)(tk::Control&)) {
        slider(setting.minimum, setting.maximum, setting.read(), action);
    };
    auto toggle = [&](const char* key, void (SettingsViewController::*action)(tk::Control&)) {
        auto control = std::make_shared<tk::Switch>();
        control->setOn(store().boolForKey(key), false);
        control->addTarget(self, action, tk::kControlEventValueChanged);
        cell.setAccessoryView(control);
    };

    switch (indexPath.section) {
        case kBorderSection:
            label->setText(tk::localized("Border"));
            dotSlider(kDotBorderSize, &SettingsViewController::borderSizeChangedAction);
            break;
        case kSizeSection:
            label->setText(tk::localized("Size"));
            dotSlider(kDotSize, &SettingsViewController::sizeChangedAction);
            break;
        case kSpeedSection:
            label->setText(tk::localized("Speed"));
            dotSlider(kDotSpeed, &SettingsViewController::speedChangedAction);
            break;
        case kVibrateSection:
            label->setText(tk::localized("Vibrate"));
            toggle("dotPopVibrate", &SettingsViewController::vibrateChangedAction);
            break;
        case kGradientSection:
            label->setText(tk::localized("Gradient"));
            toggle("DOT_BACKGROUND_GRADIENT", &SettingsViewController::backgroundGradientChanged);
            break;
        case kMaxLevelSection:
            label->setText(nameForNumberOfDots());
            slider(0, 100, store().floatForKey("maxLevel"),
                   &SettingsViewController::maxLevelChangedAction);
            break;
        case kMusicSection:
            label->setText(tk::localized("Music"));
            cell.setTintColor(tk::Color::white());
            cell.setAccessoryType(tk::TableViewCellAccessoryType::DisclosureIndicator);
            break;
        case kPopSoundSection:
            label->setText(tk::localized("Pop Sound"));
            toggle("dotPopSound", &SettingsViewController::popSoundChangedAction);
            break;
        default:
            break;
    }
}

void SettingsViewController::tableViewDidSelectRowAtIndexPath(tk::TableView& tableView,
                                                              const tk::IndexPath& indexPath) {
    QGTableViewController::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
    if (indexPath.section == kMusicSection)
        displayMusicPicker();
}

// --- control actions: the store first, since the preview's dots read it ---

void SettingsViewController::borderSizeChangedAction(tk::Control& sender) {
    float value = sliderValue(sender);
    store().setFloat(value, "DOT_BORDER_SIZE");
    // The dots already on screen are given the value directly, so the preview follows the slider
    // without being rebuilt. The preview exists by then, as viewWillAppear builds it before a
    // control can be touched.
    for (auto& dot : preview_->dots())
        dot->setBorderSize(value);
}

void SettingsViewController::sizeChangedAction(tk::Control& sender) {
    store().setFloat(sliderValue(sender), "dotSize");
    // No dot is told the new size here; the redraw comes after the write so that it can pick up
    // the stored value.
    preview_->setNeedsDisplay();
}

void SettingsViewController::speedChangedAction(tk::Control& sender) {
    float value = sliderValue(sender);
    store().setFloat(value, "dotSpeed");
    for (auto& dot : preview_->dots())
        dot->setSpeed(value);
}

void SettingsViewController::vibrateChangedAction(tk::Control& sender) {
    bool on = switchIsOn(sender);
    store().setBool(on, "dotPopVibrate");
    // Switching on gives one vibration as a sample; switching off gives none.
    if (on)
        QGSoundEngine::shared().vibrate();
}

void SettingsViewController::backgroundGradientChanged(tk::Control& sender) {
    // Written as 1 or 0 and read back as a flag by showGradient(). The write must come first, or
    // this screen would set its background from the old choice.
    store().setFloat(switchIsOn(sender) ? 1.0f : 0.0f, "DOT_BACKGROUND_GRADIENT");
    showGradient();
    preview_->showGradient();
}

void SettingsViewController::maxLevelChangedAction(tk::Control& sender) {
    store().setFloat(sliderValue(sender), "maxLevel");
    setLabelForNumberOfDots();
}

void SettingsViewController::popSoundChangedAction(tk::Control& sender) {
    bool on = switchIsOn(sender);
    store().setBool(on, "dotPopSound");
    if (on)
        QGSoundEngine::shared().vibrate();
}

// Reads the stored level as an integer. 0 gives the unlimited text; 12 selects the plural form for
// 12 and then puts "12" in place of %@.
std::string SettingsViewController::nameForNumberOfDots() {
    auto level = static_cast<long>(store().integerForKey("maxLevel"));
    if (level == 0)
        return tk::localized("Unlimited Dots");
    return tk::withObject(tk::localizedPlural("%@ Dots", level), std::to_string(level));
}

void SettingsViewController::setLabelForNumberOfDots() {
    auto table = tableView();
    // The cell's text is set directly because a reload would run configureTableViewCell and
    // replace the slider under the user's finger. If the table returns no cell for the row,
    // nothing is done; the row gets its text when next configured.
    if (auto cell = table->cellForRowAtIndexPath(tk::IndexPath::forRow(0, kMaxLevelSection)))
        cell->textLabel()->setText(nameForNumberOfDots());
}

tk::Color SettingsViewController::baseColor() {
    // Picked once for each controller, so turning the gradient on and off again returns to the
    // same colour.
    if (!baseColor_)
        baseColor_ = Constants::randomColor();
    return *baseColor_;
}

const std::shared_ptr<tk::GradientLayer>& SettingsViewController::tableGradient() {
    if (!tableGradient_) {
        tk::Color base = baseColor();
        tableGradient_ = std::make_shared<tk::GradientLayer>();
        // The table has no size yet when this is first asked for; the
        // gradient lies behind the whole screen.
        tableGradient_->setFrame(view()->bounds());
        // Where no lighter or darker shade is returned, the base colour itself fills that end of
        // the gradient.
        tableGradient_->setColors({Constants::lighterColorForColor(base).value_or(base),
                                   Constants::darkerColorForColor(base).value_or(base)});
        tableGradient_->setStartPoint({0, 0});
        tableGradient_->setEndPoint({1, 1});
    }
    return tableGradient_;
}

// Makes the background match the stored flag, both when the table is set up and after the switch
// changes. Index 0 puts the gradient beneath the root's other sublayers.
void SettingsViewController::showGradient() {
    if (store().boolForKey("DOT_BACKGROUND_GRADIENT")) {
        view()->layer().insertSublayer(tableGradient(), 0);
    } else {
        // Tested through the member, since calling tableGradient() would build a layer just to
        // remove it.
        if (tableGradient_)
            tableGradient_->removeFromSuperlayer();
        view()->setBackgroundColor(baseColor());
    }
}

void SettingsViewController::displayMusicPicker() {
    // Without a navigation controller there is nothing to push onto, and the tap opens no picker.
    if (auto* nav = navigationController())
        nav->pushViewController(std::make_shared<MusicPickerTableViewController>(), true);
}

void SettingsViewController::didSelectCloseMenu() {
    QGSoundEngine::playSwishSound();
    dismissViewControllerAnimated(true);
}
