#pragma once

#include <memory>

#include "toolkit/ui/View.h"

namespace tk {

class ViewController;

// The root of the view tree. It owns its root screen, whose view fills it;
// presented screens' views lie above that one.
class Window : public View {
  public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);
    // Shows the window and makes it the application's key window.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    void layoutSubviews() override;

  private:
    void showRoot();

    std::shared_ptr<ViewController> root_;
    bool visible_ = false;
};

}  // namespace tk
