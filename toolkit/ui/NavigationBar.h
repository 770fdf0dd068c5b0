#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/foundation/Color.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/ViewController.h"

namespace tk {

class NavigationBar;

// A bar button: shows its item's title (or names its image) in the bar's
// tint and runs its action on a tap that ends inside it. A back item has a
// chevron before its title.
class BarButtonView : public View {
  public:
    explicit BarButtonView(std::shared_ptr<BarButtonItem> item, bool isBackItem = false);
    const std::shared_ptr<BarButtonItem>& item() const { return item_; }
    bool isBackItem() const { return back_; }
    // The colour the title and chevron are drawn in.
    Color titleColor() const;
    // The width the title (and chevron) need.
    double preferredWidth() const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    std::optional<std::string> displayedText() const override;
    std::optional<std::string> displayedImageName() const override;

  private:
    std::shared_ptr<BarButtonItem> item_;
    bool back_ = false;
};

// The bar at the top of a navigation controller: the status-bar area, then
// the top screen's title (large when preferred) and its bar items. Left of
// the title goes the screen's left item, else the back item it is given; a
// custom view of an item is placed in the bar as it is.
class NavigationBar : public View {
  public:
    NavigationBar();

    // The top screen's item, with no back item.
    void setItem(const NavigationItem& item);
    // The top screen's item and the back item to show when the screen has
    // no left item of its own (none on the root screen).
    void setItem(const NavigationItem& item, std::shared_ptr<BarButtonItem> backItem);
    bool prefersLargeTitles() const { return prefersLargeTitles_; }
    void setPrefersLargeTitles(bool on);
    // The bar's height for the screen's width and idiom, with its large title
    // (if any) shown in full: where the content below it starts.
    double barHeight() const;
    // Its height now: a large title shrinks away as the content scrolls up.
    double currentHeight() const;
    // The part of the bar under the status bar: none for a bar that starts
    // below it, as in a sheet.
    double statusBarInset() const;
    const std::string& title() const { return title_; }

    // The colour of the bar's items and of custom views that do not tint
    // themselves; none is the system tint.
    std::optional<Color> tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> color);

    // What shows left and right of the title: a BarButtonView or an item's
    // custom view.
    std::shared_ptr<View> leftItemView() const { return left_; }
    std::shared_ptr<View> rightItemView() const { return right_; }
    // The back item shown now, if any.
    std::shared_ptr<BarButtonItem> backItem() const { return leftIsBack_ ? leftItem_ : nullptr; }

    void layoutSubviews() override;
    void setNeedsDisplay() override;
    std::optional<std::string> displayedText() const override;
    // Content scrolled under the bar: a bar without a colour of its own then
    // shows a backdrop in its screen's colour, so what passes under never
    // crosses its items, with the items kept readable on it.
    void setContentScrolledUnder(bool under);
    bool showsBackdrop() const { return backdropShown_; }
    // How far the content under the bar has scrolled up from its resting
    // place (negative: pulled down). A large title collapses with it into
    // the small centred title, and comes back as the content returns; the
    // backdrop shows once rows pass under what is left of the bar.
    void setContentScrollDistance(double distance);
    // How much of the large title has collapsed: 0 shown in full, 1 gone
    // into the small title.
    double largeTitleCollapse() const;
    // Where content coming to rest at this scroll distance should settle: a
    // large title is never left part collapsed, so a distance inside its
    // collapse goes to the nearer end (`furthest` caps the collapsed end for
    // content that cannot scroll that far). Other distances stay.
    double settledScrollDistance(double distance, double furthest) const;
    // A small item is hit anywhere within a fingertip's square around it.
    std::shared_ptr<View> hitTest(Point p, const Event* event) override;

  private:
    class TitleView;
    bool showsLargeTitle() const;
    Color backdropColor() const;
    // Drawn over the backdrop and under the items: the small title and the
    // bottom edge across the bar, and the large title in its own strip below
    // the items, which it slides out of as it collapses.
    void drawTitles(GraphicsContext& context, const Rect& rect, bool inLargeStrip);
    void place(View& view, bool left, bool isBack);

    std::string title_;
    LargeTitleDisplayMode mode_ = LargeTitleDisplayMode::Automatic;
    bool prefersLargeTitles_ = false;
    std::optional<Color> tint_;
    std::shared_ptr<BarButtonItem> leftItem_;
    std::shared_ptr<BarButtonItem> rightItem_;
    bool leftIsBack_ = false;
    std::shared_ptr<View> left_;
    std::shared_ptr<View> right_;
    std::shared_ptr<View> backdrop_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<View> largeTitleView_;
    bool backdropShown_ = false;
    // The content's scroll distance, as far as it shrinks the large title
    // (at most the title's height; negative while pulled down).
    double collapse_ = 0;
};

}  // namespace tk
