#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/ui/View.h"
#include "toolkit/ui/ViewController.h"

namespace tk {

// A bar button: shows its item's title (or names its image) and runs its
// action on a tap that ends inside it.
class BarButtonView : public View {
  public:
    explicit BarButtonView(std::shared_ptr<BarButtonItem> item);
    const std::shared_ptr<BarButtonItem>& item() const { return item_; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    std::optional<std::string> displayedText() const override;
    std::optional<std::string> displayedImageName() const override;

  private:
    std::shared_ptr<BarButtonItem> item_;
};

// The bar at the top of a navigation controller: the status-bar area, then
// the top screen's title (large when preferred) and its bar buttons.
class NavigationBar : public View {
  public:
    NavigationBar();

    void setItem(const NavigationItem& item);
    bool prefersLargeTitles() const { return prefersLargeTitles_; }
    void setPrefersLargeTitles(bool on);
    // The bar's height for the screen's width and idiom.
    double barHeight() const;
    const std::string& title() const { return title_; }

    void layoutSubviews() override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    std::optional<std::string> displayedText() const override;

  private:
    bool showsLargeTitle() const;

    std::string title_;
    LargeTitleDisplayMode mode_ = LargeTitleDisplayMode::Automatic;
    bool prefersLargeTitles_ = false;
    std::shared_ptr<BarButtonView> left_;
    std::shared_ptr<BarButtonView> right_;
};

}  // namespace tk
