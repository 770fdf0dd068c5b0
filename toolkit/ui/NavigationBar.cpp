#include "toolkit/ui/NavigationBar.h"

#include <algorithm>
#include <cmath>

#include "toolkit/ui/Application.h"
#include "toolkit/ui/IntrinsicContentSize.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/Touch.h"

namespace tk {

namespace {
constexpr double kBarHeight = 44;
constexpr double kLargeTitleExtra = 52;
// The large title fades out over the first part of its collapse, then the
// small one fades in over the rest.
constexpr double kLargeTitleFade = 34;
constexpr double kButtonWidth = 64;
constexpr double kButtonMargin = 8;
constexpr double kCustomViewMargin = 16;
constexpr double kChevronWidth = 12;
constexpr double kChevronGap = 6;
// The system tint, as the controls draw it.
constexpr Color kSystemTint{0.0, 0.478, 1.0};

// How bright a colour looks, 0 (black) to 1 (white), from its sRGB components.
double relativeLuminance(const Color& c) {
    auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// 1 (the same) to 21 (black on white): how well one colour reads on another.
double contrastRatio(const Color& a, const Color& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a gradient draws at a point of its bounds, in unit space.
std::optional<Color> gradientColorAt(const GradientLayer& gradient, Point unit) {
    const auto stops = gradient.stops();
    if (stops.empty() || !std::isfinite(unit.x) || !std::isfinite(unit.y))
        return std::nullopt;
    const Point start = gradient.startPoint(), axis = gradient.endPoint() - start;
    const double length = axis.x * axis.x + axis.y * axis.y;
    const double t =
        length > 0
            ? std::clamp(((unit.x - start.x) * axis.x + (unit.y - start.y) * axis.y) / length, 0.0,
                         1.0)
            : 0;
    if (t <= stops.front().location)
        return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].location) {
            const double span = stops[i].location - stops[i - 1].location;
            return Color::lerp(stops[i - 1].color, stops[i].color,
                               span > 0 ? (t - stops[i - 1].location) / span : 1);
        }
    return stops.back().color;
}

AttributedString itemTitle(const std::string& title, const Color& color) {
    return AttributedString(title, Font::systemFont(17), color);
}
}  // namespace

BarButtonView::BarButtonView(std::shared_ptr<BarButtonItem> item, bool isBackItem)
    : item_(std::move(item)), back_(isBackItem) {
    setBackgroundColor(Color::clear());
}

Color BarButtonView::titleColor() const {
    for (const View* v = superview(); v; v = v->superview())
        if (auto* bar = dynamic_cast<const NavigationBar*>(v))
            return bar->tintColor().value_or(kSystemTint);
    return kSystemTint;
}

double BarButtonView::preferredWidth() const {
    double text = item_ && !item_->title.empty()
                      ? measureText(itemTitle(item_->title, Color::black())).width
                      : 0;
    return back_ ? kChevronWidth + kChevronGap + text : std::max(kButtonWidth, text);
}

void BarButtonView::touchesBegan(const TouchSet&, const Event&) {}
void BarButtonView::touchesMoved(const TouchSet&, const Event&) {}
void BarButtonView::touchesCancelled(const TouchSet&, const Event&) {}

void BarButtonView::touchesEnded(const TouchSet& touches, const Event&) {
    if (touches.empty() || !item_ || !item_->action)
        return;
    // Generous, like a finger: a little outside still counts.
    if (bounds().insetBy(-20, -20).contains(touches.front()->locationInView(this))) {
        auto action = item_->action;
        action();
    }
}

void BarButtonView::drawRect(GraphicsContext& context, const Rect& rect) {
    const Color color = titleColor();
    double x = rect.x();
    if (back_) {
        render::Path chevron;
        chevron.moveTo({x + kChevronWidth - 2, rect.midY() - 10});
        chevron.lineTo({x + 2, rect.midY()});
        chevron.lineTo({x + kChevronWidth - 2, rect.midY() + 10});
        context.setStrokeColor(color);
        context.setLineWidth(2.5);
        context.strokePath(chevron);
        x += kChevronWidth + kChevronGap;
    }
    if (!item_ || item_->title.empty())
        return;
    AttributedString text = itemTitle(item_->title, color);
    ParagraphStyle style;
    style.alignment = back_ ? TextAlignment::Left : TextAlignment::Center;
    text.setParagraphStyle(style);
    Size size = measureText(text);
    context.drawAttributedString(
        text, Rect(x, rect.midY() - size.height / 2, rect.maxX() - x, size.height));
}

std::optional<std::string> BarButtonView::displayedText() const {
    if (item_ && !item_->title.empty())
        return item_->title;
    return std::nullopt;
}

std::optional<std::string> BarButtonView::displayedImageName() const {
    if (item_ && !item_->imageName.empty())
        return item_->imageName;
    return std::nullopt;
}

// Draws the bar's titles above its backdrop: either across the whole bar, or
// in the strip of the large title, which cuts it off as it rides up.
class NavigationBar::TitleView : public View {
  public:
    explicit TitleView(bool large) : large_(large) {
        setBackgroundColor(Color::clear());
        setUserInteractionEnabled(false);
        setClipsToBounds(large);
    }
    void drawRect(GraphicsContext& context, const Rect& rect) override {
        if (auto* bar = dynamic_cast<NavigationBar*>(superview()))
            bar->drawTitles(context, rect, large_);
    }

  private:
    bool large_;
};

NavigationBar::NavigationBar() {
    // At the top of its screen the bar lets the screen show through, as the
    // platform's bar does over the top of its content.
    setBackgroundColor(Color::clear());
    titleView_ = std::make_shared<TitleView>(false);
    largeTitleView_ = std::make_shared<TitleView>(true);
    addSubview(titleView_);
    addSubview(largeTitleView_);
}

void NavigationBar::setNeedsDisplay() {
    View::setNeedsDisplay();
    for (auto& v : {titleView_, largeTitleView_})
        if (v)
            v->setNeedsDisplay();
}

bool NavigationBar::showsLargeTitle() const {
    return mode_ == LargeTitleDisplayMode::Always ||
           (prefersLargeTitles_ && mode_ == LargeTitleDisplayMode::Automatic);
}

double NavigationBar::barHeight() const {
    return statusBarInset() + kBarHeight + (showsLargeTitle() ? kLargeTitleExtra : 0);
}

double NavigationBar::currentHeight() const {
    return barHeight() - (showsLargeTitle() ? collapse_ : 0);
}

double NavigationBar::largeTitleCollapse() const {
    return showsLargeTitle() ? std::clamp(collapse_ / kLargeTitleExtra, 0.0, 1.0) : 0;
}

double NavigationBar::settledScrollDistance(double distance, double furthest) const {
    const double collapsed = std::min(kLargeTitleExtra, furthest);
    if (!showsLargeTitle() || distance <= 0 || distance >= collapsed)
        return distance;
    return distance < collapsed / 2 ? 0 : collapsed;
}

void NavigationBar::setContentScrollDistance(double distance) {
    const bool large = showsLargeTitle();
    const double collapse = large ? std::min(distance, kLargeTitleExtra) : 0;
    if (collapse != collapse_) {
        collapse_ = collapse;
        Rect f = frame();
        if (f.height() != currentHeight()) {
            f.size.height = currentHeight();
            setFrame(f);
        }
        setNeedsLayout();
        setNeedsDisplay();
    }
    // Under a large title the rows only reach the bar once it has collapsed.
    setContentScrolledUnder(distance > (large ? kLargeTitleExtra : 0) + 0.5);
}

double NavigationBar::statusBarInset() const {
    const double safeTop = Application::shared().safeAreaInsets().top;
    // A bar lower on the screen (in a sheet) is clear of the status bar.
    View* container = superview();
    if (!container || !window())
        return safeTop;
    double top = container->convertPointToView({0, 0}, nullptr).y;
    return std::max(0.0, safeTop - top);
}

void NavigationBar::setPrefersLargeTitles(bool on) {
    prefersLargeTitles_ = on;
    setNeedsLayout();
    setNeedsDisplay();
    if (superview())
        superview()->setNeedsLayout();
}

void NavigationBar::setTintColor(std::optional<Color> color) {
    tint_ = color;
    for (auto& v : {left_, right_})
        if (v)
            v->setNeedsDisplay();
}

void NavigationBar::setItem(const NavigationItem& item) {
    setItem(item, nullptr);
}

void NavigationBar::setItem(const NavigationItem& item, std::shared_ptr<BarButtonItem> backItem) {
    title_ = item.title;
    mode_ = item.largeTitleDisplayMode;
    std::shared_ptr<BarButtonItem> left = item.leftBarButtonItem;
    bool leftIsBack = false;
    if (!left && backItem && !item.hidesBackButton) {
        left = std::move(backItem);
        leftIsBack = true;
    }
    auto replace = [this](std::shared_ptr<View>& slot, std::shared_ptr<BarButtonItem>& current,
                          const std::shared_ptr<BarButtonItem>& next, bool isBack) {
        if (current == next && slot) {
            // The same item may have a new title.
            slot->setNeedsDisplay();
            return;
        }
        if (slot && slot->superview() == this)
            slot->removeFromSuperview();
        current = next;
        slot = nullptr;
        if (!next)
            return;
        slot = next->customView ? next->customView : std::make_shared<BarButtonView>(next, isBack);
        addSubview(slot);
    };
    if (leftIsBack != leftIsBack_ && left_) {
        left_->removeFromSuperview();
        left_ = nullptr;
        leftItem_ = nullptr;
    }
    leftIsBack_ = leftIsBack;
    replace(left_, leftItem_, left, leftIsBack);
    replace(right_, rightItem_, item.rightBarButtonItem, false);
    setNeedsLayout();
    setNeedsDisplay();
    if (superview())
        superview()->setNeedsLayout();
}

void NavigationBar::place(View& view, bool left, bool isBack) {
    const double top = statusBarInset();
    const double width = bounds().width();
    Size size{kButtonWidth, kBarHeight};
    if (auto* button = dynamic_cast<BarButtonView*>(&view)) {
        size.width = button->preferredWidth();
        double x = left ? kButtonMargin : width - kButtonMargin - size.width;
        view.setFrame(Rect(x, top, size.width, kBarHeight));
        return;
    }
    // A custom view keeps the size it was given, else takes its natural one.
    size = view.frame().size;
    if (size.width <= 0 || size.height <= 0) {
        Size natural{kViewNoIntrinsicMetric, kViewNoIntrinsicMetric};
        if (auto* sizing = dynamic_cast<IntrinsicContentSizing*>(&view))
            natural = sizing->intrinsicContentSize();
        size = {natural.width > 0 ? natural.width : kBarHeight,
                natural.height > 0 ? natural.height : kBarHeight};
    }
    size.height = std::min(size.height, kBarHeight);
    const double margin = isBack ? kButtonMargin : kCustomViewMargin;
    double x = left ? margin : width - margin - size.width;
    Rect frame(x, top + (kBarHeight - size.height) / 2, size.width, size.height);
    if (!(view.frame() == frame))
        view.setFrame(frame);
}

// The colour of the screen the bar sits on (a sheet's own colour), nearly
// opaque so rows pass under as faint shadows, moved away from the items'
// colour just enough for them to stand out (dark behind light items, light
// behind dark), at most a quarter of the way, so it stays the screen's colour.
Color NavigationBar::backdropColor() const {
    Color screen = Color::white();
    auto* nav =
        superview() ? dynamic_cast<NavigationController*>(superview()->viewController()) : nullptr;
    if (ViewController* top = nav ? nav->topViewController() : nullptr) {
        const View& view = *top->view();
        if (auto color = view.backgroundColor(); color && color->hasRGB() && color->alpha() > 0)
            screen = color->withAlpha(1);
        // A gradient laid under the screen's content shows instead: its
        // colour at the middle of the bar.
        for (const auto& layer : view.layer().sublayers())
            if (auto* gradient = dynamic_cast<const GradientLayer*>(layer.get())) {
                const Rect area = gradient->frame();
                const Point middle = convertPointToView(bounds().center(), &view);
                if (auto color =
                        gradientColorAt(*gradient, {(middle.x - area.x()) / area.width(),
                                                    (middle.y - area.y()) / area.height()}))
                    screen = color->withAlpha(1);
                break;
            }
    }
    const Color items = tint_.value_or(kSystemTint);
    const Color away =
        relativeLuminance(items) > relativeLuminance(screen) ? Color::black() : Color::white();
    constexpr double kStandOut = 3;
    constexpr double kMostChange = 0.25;
    Color backdrop = screen;
    for (double t = 0.05; t <= kMostChange + 1e-9 && contrastRatio(backdrop, items) < kStandOut;
         t += 0.05)
        backdrop = Color::lerp(screen, away, t);
    return backdrop.withAlpha(0.94);
}

void NavigationBar::setContentScrolledUnder(bool under) {
    under = under && (!backgroundColor() || backgroundColor()->alpha() == 0);
    if (under == backdropShown_)
        return;
    backdropShown_ = under;
    setNeedsDisplay();
    if (!backdrop_) {
        backdrop_ = std::make_shared<View>(bounds());
        backdrop_->setUserInteractionEnabled(false);
        backdrop_->setAlpha(0);
        insertSubview(backdrop_, 0);
    }
    backdrop_->setBackgroundColor(backdropColor());
    auto backdrop = backdrop_;
    View::animate(0.2, [backdrop, under] { backdrop->setAlpha(under ? 1 : 0); });
}

void NavigationBar::layoutSubviews() {
    if (backdrop_)
        backdrop_->setFrame(bounds());
    titleView_->setFrame(bounds());
    const double strip = statusBarInset() + kBarHeight;
    largeTitleView_->setFrame(
        Rect(0, strip, bounds().width(), std::max(0.0, bounds().height() - strip)));
    if (left_)
        place(*left_, true, leftIsBack_);
    if (right_)
        place(*right_, false, false);
}

std::shared_ptr<View> NavigationBar::hitTest(Point p, const Event* event) {
    auto hit = View::hitTest(p, event);
    if (hit.get() != this)
        return hit;
    // A 20-point close cross is hard to hit with a finger: the bar gives
    // each item at least a 44-point square, centred on it.
    constexpr double kFingertip = 44;
    for (const auto& item : {left_, right_}) {
        if (!item)
            continue;
        const Rect f = item->frame();
        Rect target = f.insetBy(-std::max(0.0, (kFingertip - f.width()) / 2),
                                -std::max(0.0, (kFingertip - f.height()) / 2));
        if (!target.contains(p))
            continue;
        if (auto inner = item->hitTest(item->bounds().center(), event))
            return inner;
    }
    return hit;
}

void NavigationBar::drawTitles(GraphicsContext& context, const Rect& rect, bool inLargeStrip) {
    const bool large = showsLargeTitle();
    if (inLargeStrip) {
        // The large title rides up with the content, out of its strip,
        // fading as it goes.
        const double alpha = std::clamp(1 - collapse_ / kLargeTitleFade, 0.0, 1.0);
        if (!large || title_.empty() || alpha <= 0)
            return;
        AttributedString text(title_, Font::boldSystemFont(34), Color::black().withAlpha(alpha));
        context.drawAttributedString(text,
                                     Rect(16, 4 - collapse_, rect.width() - 32, kLargeTitleExtra));
        return;
    }
    // A clear bar shows its bottom edge only once content passes under it:
    // over content at rest the edge would cut across it.
    if (backdropShown_) {
        context.setFillColor(Color(0, 0, 0, 0.15));
        context.fillRect(Rect(rect.x(), rect.maxY() - 0.5, rect.width(), 0.5));
    }
    // The small title takes the large one's place as it goes.
    const double alpha =
        large ? std::clamp((collapse_ - kLargeTitleFade) / (kLargeTitleExtra - kLargeTitleFade),
                           0.0, 1.0)
              : 1;
    if (title_.empty() || alpha <= 0)
        return;
    AttributedString text(title_, Font::boldSystemFont(17), Color::black().withAlpha(alpha));
    ParagraphStyle style;
    style.alignment = TextAlignment::Center;
    text.setParagraphStyle(style);
    Size size = measureText(text);
    const double top = statusBarInset();
    context.drawAttributedString(
        text, Rect(0, top + (kBarHeight - size.height) / 2, rect.width(), size.height));
}

std::optional<std::string> NavigationBar::displayedText() const {
    if (title_.empty())
        return std::nullopt;
    return title_;
}

}  // namespace tk
