/*
 * Gives list screens a background, a full-size table and a back button, with the varying parts
 * left to virtual hooks. The first appearance reloads the table, which makes tableView() build it:
 * delegates, defaults, host view, back action, then constraints. The screen holds table and button
 * only weakly and the view hierarchy owns them, so both accessors rebuild what has gone. The flag
 * setupTableView_ keeps the defaults to one run per table. Rows then flow through
 * tableViewCellForRowAtIndexPath, which asks for an identifier, dequeues and configures.
 */
#include "settings/QGTableViewController.h"

#include "app/Constants.h"
#include "audio/QGSoundEngine.h"
#include "settings/QGTableViewCell.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Image.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/lists/LayoutAnchor.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/NavigationController.h"

QGTableViewController::QGTableViewController() = default;

QGTableViewController::~QGTableViewController() {
    // The table may outlive its screen for a moment (an animation holds it);
    // it must not call back into a screen that is gone.
    if (auto table = tableView_.lock()) {
        table->setDataSource({});
        table->setDelegate({});
    }
}

void QGTableViewController::loadView() {
    tk::ViewController::loadView();
    if (auto table = tableView_.lock())
        kit_setupTableViewDefaults(*table);

    tk::Color color = Constants::randomDarkColor();
    const auto& root = view();
    if (tk::UserDefaults::standard().boolForKey("DOT_BACKGROUND_GRADIENT")) {
        // The frame is taken once, from the root's bounds at load time, and index 0 puts the layer
        // beneath the root's other sublayers. Where no lighter or darker shade comes back, the
        // plain colour takes its place.
        backgroundGradient_ = std::make_shared<tk::GradientLayer>();
        backgroundGradient_->setFrame(root->bounds());
        backgroundGradient_->setColors({Constants::lighterColorForColor(color).value_or(color),
                                        Constants::darkerColorForColor(color).value_or(color)});
        backgroundGradient_->setStartPoint({0, 0});
        backgroundGradient_->setEndPoint({1, 1});
        root->layer().insertSublayer(backgroundGradient_, 0);
    }
    root->setBackgroundColor(color);
}

void QGTableViewController::viewWillAppear(bool animated) {
    tk::ViewController::viewWillAppear(animated);
    reloadTableView();
}

std::shared_ptr<tk::TableView> QGTableViewController::makeTableView(tk::TableViewStyle style) {
    return std::make_shared<tk::TableView>(tk::Rect{}, style);
}

std::shared_ptr<tk::View> QGTableViewController::viewForTableView(tk::TableView&) {
    return view();
}

void QGTableViewController::registerCellsForTableView(tk::TableView&) {}

void QGTableViewController::finishTableViewSetup(tk::TableView& tableView) {
    // The default header is as tall as the back button's lower edge, 20 down plus 60 high, so the
    // first row starts at 80, clear of the button until the list scrolls.
    tableView.setTableHeaderView(std::make_shared<tk::View>(tk::Rect(0, 0, 0, kHeaderHeight)));
    tableView.setSeparatorStyle(tk::TableViewCellSeparatorStyle::None);
    tableView.setBackgroundColor(tk::Color::clear());
}

void QGTableViewController::installConstraintsForTableView(tk::TableView& tableView,
                                                           tk::View& onView) {
    auto table = tk::anchors(tableView);
    auto host = tk::anchors(onView);
    tk::LayoutConstraint::activateConstraints({
        table.top.constraintEqualToAnchor(host.top),
        table.left.constraintEqualToAnchor(host.left),
        table.bottom.constraintEqualToAnchor(host.bottom),
        table.right.constraintEqualToAnchor(host.right),
    });
}

std::string QGTableViewController::identifierForTableViewCellInTableView(tk::TableView&,
                                                                         const tk::IndexPath&) {
    return kCellIdentifier;
}

void QGTableViewController::configureTableViewCell(tk::TableViewCell&, tk::TableView&,
                                                   const tk::IndexPath&) {}

int QGTableViewController::numberOfSectionsInTableView(tk::TableView&) {
    return 1;
}

int QGTableViewController::tableViewNumberOfRowsInSection(tk::TableView&, int) {
    return 0;
}

double QGTableViewController::tableViewHeightForRowAtIndexPath(tk::TableView&,
                                                               const tk::IndexPath&) {
    return kRowHeight;
}

void QGTableViewController::tableViewDidSelectRowAtIndexPath(tk::TableView& tableView,
                                                             const tk::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    QGSoundEngine::shared().playAudeioWithFilename("home2", "wav");
}

std::shared_ptr<tk::TableViewCell> QGTableViewController::tableViewCellForRowAtIndexPath(
    tk::TableView& tableView, const tk::IndexPath& indexPath) {
    auto identifier = identifierForTableViewCellInTableView(tableView, indexPath);
    // Cells are reused and the result is not checked for null, so each identifier must be
    // registered beforehand, and configureTableViewCell must reset what an earlier row may have
    // set.
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier, indexPath);
    configureTableViewCell(*cell, tableView, indexPath);
    return cell;
}

std::shared_ptr<tk::TableView> QGTableViewController::tableView() {
    if (auto existing = tableView_.lock())
        return existing;
    // Until addSubview below, this local pointer keeps the table alive, as tableView_ is weak.
    auto table = makeTableView(defaultStyle_);
    // shared_from_this needs a screen already owned by a shared_ptr, so tableView() must not be
    // called from a constructor.
    auto self = std::dynamic_pointer_cast<QGTableViewController>(shared_from_this());
    table->setDelegate(std::weak_ptr<tk::TableViewDelegate>(self));
    table->setDataSource(std::weak_ptr<tk::TableViewDataSource>(self));
    table->setEditing(editing_);
    table->setCellLayoutMarginsFollowReadableWidth(false);
    // Stored before the hooks run, so a hook that asks for tableView() gets this table and does
    // not start building another.
    tableView_ = table;
    // A rebuilt table has no cells registered, so the flag left by the earlier one is cleared.
    setupTableView_ = false;
    kit_setupTableViewDefaults(*table);

    auto host = viewForTableView(*table);
    host->addSubview(table);
    auto button = backButton();
    // The button may outlive a table; without the removal a rebuilt table would add a second
    // action and one tap would go back twice.
    button->removeTarget(this, tk::kControlEventTouchUpInside);
    button->addTarget(self, &QGTableViewController::goBackAction, tk::kControlEventTouchUpInside);
    installConstraintsForTableView(*table, *host);
    return table;
}

void QGTableViewController::kit_setupTableViewDefaults(tk::TableView& tableView) {
    if (setupTableView_)
        return;
    // Set before the hooks, so a nested call, such as loadView() finding the table already there,
    // returns at once.
    setupTableView_ = true;
    tableView.registerClass<QGTableViewCell>(kCellIdentifier);
    registerCellsForTableView(tableView);
    finishTableViewSetup(tableView);
}

void QGTableViewController::reloadTableView() {
    tableView()->reloadData();
}

std::shared_ptr<tk::Button> QGTableViewController::backButton() {
    if (auto existing = backButton_.lock())
        return existing;
    auto button = std::make_shared<tk::Button>(tk::Rect{});
    // Added to the root at once, since backButton_ is weak and the constraints need both views in
    // one hierarchy.
    view()->addSubview(button);
    button->imageView()->setContentMode(tk::ContentMode::ScaleAspectFit);
    button->setBackgroundImage(tk::Image::named("assets/buttons/btn-small"),
                               tk::kControlStateNormal);
    button->setImage(tk::Image::systemImageNamed("xmark"), tk::kControlStateNormal);
    button->setImageEdgeInsets({13, 16, 16, 16});
    auto anchors = tk::anchors(button);
    auto root = tk::anchors(view());
    tk::LayoutConstraint::activateConstraints({
        anchors.top.constraintEqualToAnchor(root.top, 20),
        anchors.left.constraintEqualToAnchor(root.left, 20),
        anchors.width.constraintEqualToConstant(60),
        anchors.height.constraintEqualToConstant(60),
    });
    backButton_ = button;
    return button;
}

void QGTableViewController::goBackAction() {
    QGSoundEngine::shared().playAudeioWithFilename("home1", "wav");
    if (auto* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void QGTableViewController::setEditing(bool editing, bool animated) {
    // Kept even without a table: tableView() applies it when it builds one.
    editing_ = editing;
    if (!isViewLoaded())
        return;
    if (auto table = tableView_.lock())
        table->setEditing(editing, animated);
}
