#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/ViewController.h"

namespace tk {

class NavigationBar;

// A stack of screens with a bar. Pushes slide the new screen in from the
// right, pops slide it out again; the stack changes at once, the screens'
// appearance calls follow the slide, and the "screen" event goes out when
// the slide has finished. A transition asked for while another runs first
// completes the running one.
class NavigationController : public ViewController {
  public:
    static constexpr double kTransitionDuration = 0.35;

    NavigationController();
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    ViewController* topViewController() const {
        return stack_.empty() ? nullptr : stack_.back().get();
    }

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    NavigationBar& navigationBar();
    // Shows the top screen's navigation item on the bar, with a back item
    // titled after the screen below that pops. Pushes, pops and titles do
    // this themselves; call it after changing an item of a screen on show.
    void updateNavigationBar();

    void loadView() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

  protected:
    std::vector<ViewController*> visibleChildren() const override;

  private:
    struct Transition {
        std::shared_ptr<ViewController> from;
        std::shared_ptr<ViewController> to;
        bool push = true;
        bool animated = false;
        // While sliding: the shade over the screen underneath, and the
        // shadow the top screen had before it cast its edge's.
        std::shared_ptr<Layer> dim;
        Color shadowColor;
        double shadowOpacity = 0, shadowRadius = 0;
        Size shadowOffset;
    };
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                    bool push, bool animated);
    void finishTransition();
    bool isVisible() const;

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<BarButtonItem> backItem_;
    bool barHidden_ = false;
    std::unique_ptr<Transition> running_;
};

}  // namespace tk
