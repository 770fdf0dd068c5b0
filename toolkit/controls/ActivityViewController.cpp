/*
 * Shows a share sheet for a list of text and URL items, either as a panel at the bottom of the
 * screen or as a popover. loadView builds the views once, viewDidLayoutSubviews places them for
 * the current form, and the rows, the close button and the backdrop lead to finish(), which
 * dismisses the sheet and then calls the completion. shareThroughSystem hands the items to the
 * platform instead. Both routes go through reportShare, whose flag keeps the "share" event to one
 * per controller.
 */
#include "toolkit/controls/ActivityViewController.h"

#include <nlohmann/json.hpp>

#include "toolkit/controls/Button.h"
#include "toolkit/controls/ImageView.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Pasteboard.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/SystemServices.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/TapGestureRecognizer.h"

namespace tk {

namespace {
constexpr Color kPanelColor{0.949, 0.949, 0.969};
constexpr Color kSecondaryText{0.24, 0.24, 0.26, 0.6};
constexpr Color kRowPressed{0.82, 0.82, 0.85};
constexpr Color kSeparator{0.24, 0.24, 0.26, 0.18};
// panelHeight() and viewDidLayoutSubviews() both build on these sizes, so a change in how the
// parts are stacked has to be made in both.
constexpr double kMargin = 16;
constexpr double kHeaderHeight = 60;
constexpr double kRowHeight = 52;
constexpr double kPopoverWidth = 340;

// A row of the actions card: its title on the left, its symbol on the right.
class ActivityRow : public Button {
  public:
    ActivityRow(const std::string& title, const std::string& symbol) : Button(ButtonType::Custom) {
        setTitle(title, kControlStateNormal);
        setTitleColor(Color::black(), kControlStateNormal);
        titleLabel()->setFont(Font::systemFont(17));
        titleLabel()->setTextAlignment(TextAlignment::Left);
        icon_ = std::make_shared<ImageView>(Image::systemImageNamed(symbol, 20));
        icon_->setTintColor(Color::black());
        icon_->setContentMode(ContentMode::ScaleAspectFit);
        addSubview(icon_);
    }
    // Goes back to clear rather than white, so the card's own background shows through when the
    // row is released.
    void setHighlighted(bool on) override {
        Button::setHighlighted(on);
        setBackgroundColor(on ? kRowPressed : Color::clear());
    }
    // The base class lays out first so that the frames set here are the final ones. In a row 358
    // wide the title runs from 16 to 302 and the symbol from 318 to 342, which leaves one margin
    // between them and one at the right.
    void layoutSubviews() override {
        Button::layoutSubviews();
        Rect b = bounds();
        titleLabel()->setFrame(Rect(kMargin, 0, b.width() - 3 * kMargin - 24, b.height()));
        icon_->setFrame(Rect(b.width() - kMargin - 24, b.midY() - 12, 24, 24));
    }

  private:
    std::shared_ptr<ImageView> icon_;
};

std::string hostOf(const std::string& url) {
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
}  // namespace

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items)
    : items_(std::move(items)) {
    // This only asks for a popover; the layout goes by isPresentedAsPopover() and falls back to
    // the bottom panel.
    modalPresentationStyle = ModalPresentationStyle::Popover;
}

// Joins every item in order, whatever its kind. The line break depends on the text so far, so an
// empty item at the front adds no blank line but one in the middle does: "a", "", "b" gives "a", a
// blank line, then "b".
std::string ActivityViewController::sharedText() const {
    std::string out;
    for (const auto& item : items_) {
        if (!out.empty())
            out += '\n';
        out += item.value;
    }
    return out;
}

// An empty result means there is no URL to open. loadView uses that to leave out the browser row,
// and finish() asks again here for the address to open.
std::string ActivityViewController::firstURL() const {
    for (const auto& item : items_)
        if (item.kind == ActivityItem::Kind::URL && !item.value.empty())
            return item.value;
    return "";
}

void ActivityViewController::loadView() {
    auto root = std::make_shared<View>(Application::shared().screenBounds());
    root->setBackgroundColor(Color::clear());
    setView(root);
    // The handlers below are kept by views this controller owns, so a strong pointer in them would
    // form a cycle and keep it alive. The controller must already be held by a shared_ptr;
    // otherwise the weak pointer is empty and the taps do nothing.
    std::weak_ptr<ActivityViewController> weak =
        std::static_pointer_cast<ActivityViewController>(weak_from_this().lock());

    // A tap outside the panel closes the sheet. The backdrop lies behind
    // the panel, so a tap on the panel's own background closes nothing.
    backdrop_ = std::make_shared<View>(root->bounds());
    backdrop_->setBackgroundColor(Color::clear());
    backdrop_->addGestureRecognizer(TapGestureRecognizer::create([weak](GestureRecognizer&) {
        if (auto me = weak.lock())
            me->finish("", false);
    }));
    root->addSubview(backdrop_);

    panel_ = std::make_shared<View>();
    panel_->setBackgroundColor(kPanelColor);
    panel_->layer().setCornerRadius(12);
    panel_->layer().setMaskedCorners(render::kTopLeft | render::kTopRight);
    root->addSubview(panel_);

    // The header's children must be added in the order thumb, title, subtitle, close, because
    // viewDidLayoutSubviews finds them by position. The glyph goes inside the thumb and so does
    // not count.
    header_ = std::make_shared<View>();
    panel_->addSubview(header_);
    auto thumb = std::make_shared<View>(Rect(0, 6, 48, 48));
    thumb->setBackgroundColor(Color::white());
    thumb->layer().setCornerRadius(10);
    auto glyph = std::make_shared<ImageView>(
        Image::systemImageNamed("square.and.arrow.up.fill", 22, SymbolWeight::Medium));
    glyph->setFrame(Rect(12, 11, 24, 26));
    glyph->setContentMode(ContentMode::ScaleAspectFit);
    glyph->setTintColor(kSystemBlue);
    thumb->addSubview(glyph);
    header_->addSubview(thumb);

    std::string title, subtitle;
    for (const auto& item : items_) {
        if (item.kind == ActivityItem::Kind::Text && title.empty())
            title = item.value;
        if (item.kind == ActivityItem::Kind::URL && subtitle.empty())
            subtitle = hostOf(item.value);
    }
    auto titleLabel = std::make_shared<Label>();
    // Without a text item the host moves up into the title line, and the line below shows it too.
    titleLabel->setText(title.empty() ? subtitle : title);
    titleLabel->setFont(Font::boldSystemFont(15));
    titleLabel->setNumberOfLines(2);
    header_->addSubview(titleLabel);
    auto subtitleLabel = std::make_shared<Label>();
    subtitleLabel->setText(subtitle);
    subtitleLabel->setFont(Font::systemFont(13));
    subtitleLabel->setTextColor(kSecondaryText);
    header_->addSubview(subtitleLabel);

    close_ = std::make_shared<Button>(ButtonType::Custom);
    close_->setImage(Image::systemImageNamed("xmark", 11, SymbolWeight::Bold), kControlStateNormal);
    close_->setTintColor(Color(0.45, 0.45, 0.5));
    close_->setBackgroundColor(Color(0.47, 0.47, 0.5, 0.14));
    close_->layer().setCornerRadius(15);
    // An empty activity with false stands for a sheet closed without a choice, the same as a tap
    // on the backdrop.
    close_->addAction(
        [weak](Control&) {
            if (auto me = weak.lock())
                me->finish("", false);
        },
        kControlEventTouchUpInside);
    header_->addSubview(close_);

    actionsCard_ = std::make_shared<View>();
    actionsCard_->setBackgroundColor(Color::white());
    actionsCard_->layer().setCornerRadius(10);
    actionsCard_->setClipsToBounds(true);
    panel_->addSubview(actionsCard_);

    // Each handler copies its activity, since it runs long after loadView has returned.
    auto addRow = [&](const std::string& title, const std::string& symbol,
                      const std::string& activity) {
        auto row = std::make_shared<ActivityRow>(title, symbol);
        row->addAction(
            [weak, activity](Control&) {
                if (auto me = weak.lock())
                    me->finish(activity, true);
            },
            kControlEventTouchUpInside);
        // The first row gets no line, so there is always one separator fewer than there are rows.
        if (!buttons_.empty()) {
            auto line = std::make_shared<View>();
            line->setBackgroundColor(kSeparator);
            line->setUserInteractionEnabled(false);
            separators_.push_back(line);
        }
        actionsCard_->addSubview(row);
        buttons_.push_back(row);
    };
    addRow(localized("Copy"), "doc.on.doc", kActivityTypeCopyToPasteboard);
    if (!firstURL().empty())
        addRow(localized("Open in Browser"), "safari", kActivityTypeOpenInBrowser);
    // The lines are added after the rows so that they lie on top and a pressed row's background
    // does not cover them.
    for (auto& line : separators_)
        actionsCard_->addSubview(line);
    // Has to come after the rows are added, because the height counts them: 160 with one row, 212
    // with two. The inset is 0 as a popover stays clear of the home indicator.
    preferredContentSize = {kPopoverWidth, panelHeight(0)};
}

double ActivityViewController::panelHeight(double bottomInset) const {
    return kMargin + kHeaderHeight + kMargin + static_cast<double>(buttons_.size()) * kRowHeight +
           kMargin + bottomInset;
}

void ActivityViewController::viewDidLayoutSubviews() {
    // Nothing can be placed before loadView has run; the other views used here are built in that
    // same call.
    if (!panel_)
        return;
    Rect b = view()->bounds();
    double w = b.width();
    double rows = static_cast<double>(buttons_.size());
    // A popover's panel is the whole bubble, clear of the home indicator.
    const bool popover = isPresentedAsPopover();
    double h = popover ? b.height() : panelHeight(Application::shared().safeAreaInsets().bottom);
    panel_->layer().setMaskedCorners(popover ? render::kAllCorners
                                             : render::kTopLeft | render::kTopRight);
    // The bottom panel is pushed down to the lower edge: two rows and an inset of 34 make it 246
    // high, so in a view of 844 it starts at 598. A popover's panel has the full height and starts
    // at 0.
    panel_->setFrame(Rect(0, b.height() - h, w, h));
    backdrop_->setFrame(b);
    header_->setFrame(Rect(kMargin, kMargin, w - 2 * kMargin, kHeaderHeight));
    // In a view 390 wide the header is 358, so the text runs from 60 to 318 and the close button
    // starts at 328.
    const double textX = 60, textW = w - 2 * kMargin - textX - 40;
    const auto& parts = header_->subviews();
    // thumb, title, subtitle, close
    if (parts.size() >= 4) {
        parts[1]->setFrame(Rect(textX, 8, textW, 24));
        parts[2]->setFrame(Rect(textX, 32, textW, 18));
        parts[3]->setFrame(Rect(w - 2 * kMargin - 30, 4, 30, 30));
    }
    actionsCard_->setFrame(
        Rect(kMargin, kMargin * 2 + kHeaderHeight, w - 2 * kMargin, rows * kRowHeight));
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(Rect(0, i * kRowHeight, w - 2 * kMargin, kRowHeight));
    // Line i sits on the border between rows i and i + 1, the first at y 52. It is inset on the
    // left only and runs to the card's right edge.
    for (size_t i = 0; i < separators_.size(); ++i)
        separators_[i]->setFrame(Rect(kMargin, (i + 1) * kRowHeight, w - 3 * kMargin, 0.5));
}

void ActivityViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The popover's bubble and arrow take the panel's colour.
    view()->setBackgroundColor(isPresentedAsPopover() ? kPanelColor : Color::clear());
    // Lets a sheet that was closed before be used again when it is shown again. The reported flag
    // is not reset, so a second showing sends no second event.
    finishing_ = false;
    reportShare();
}

// Joins the text items alone, since the URL is passed as an argument of its own. False means that
// the system did not take the share; nothing has been reported then, so the sheet can still be
// shown and will report it.
bool ActivityViewController::shareThroughSystem() {
    std::string text;
    for (const auto& item : items_)
        if (item.kind == ActivityItem::Kind::Text)
            text += (text.empty() ? "" : "\n") + item.value;
    if (!SystemServices::shared().share(text, firstURL()))
        return false;
    reportShare();
    return true;
}

void ActivityViewController::reportShare() {
    if (reported_)
        return;
    reported_ = true;
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : items_)
        items.push_back(item.value);
    emitEvent("share", {{"items", items}});
}

void ActivityViewController::finish(const std::string& activity, bool completed) {
    if (finishing_)
        return;
    // Set before the dismissal starts, so a second tap while the sheet is closing cannot run the
    // action or the completion twice.
    finishing_ = true;
    if (activity == kActivityTypeCopyToPasteboard)
        Pasteboard::general().setString(sharedText());
    std::string url = firstURL();
    auto completion = completion_;
    // The closure holds copies and not the controller, so it does not matter whether the
    // controller still exists when the dismissal ends. Copying has already happened by then, while
    // the browser is opened here, before the completion is told.
    dismissViewControllerAnimated(true, [activity, completed, url, completion] {
        if (activity == kActivityTypeOpenInBrowser)
            Application::shared().openURL(url);
        if (completion)
            completion(activity, completed);
    });
}

}  // namespace tk
