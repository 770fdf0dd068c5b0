#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/lists/LayoutAnchor.h"

namespace tk {

class View;

// Solves the active layout constraints and moves the views they pin.
//
// Each axis of each group of views tied together is one linear system: the
// unknowns are the positions and sizes of the pinned views, every other
// view counts with the frame it has. A size no constraint fixes comes from
// the view's intrinsic size (or stays as it is); a group whose constraints
// contradict each other, and a position nothing fixes, are logged once and
// left where they were.
//
// It runs each display frame right after the layout pass (and again while
// its own moves make views need layout), after every View::layoutIfNeeded
// called outside that pass, and whenever solve() is called.
class LayoutEngine {
  public:
    static LayoutEngine& shared();

    // Solves everything and then lays out what that resized, until the two
    // agree. True when any view moved.
    bool solve();

    // The size a view would like, if it has one (text, an image); a
    // negative dimension is one it has no wish for.
    using IntrinsicSizeProvider = std::function<std::optional<Size>(const View&)>;
    void addIntrinsicSizeProvider(IntrinsicSizeProvider provider);
    std::optional<Size> intrinsicSize(const View& view) const;

    // The insets of the screen that content should keep clear of: the
    // application's.
    void setScreenSafeAreaInsets(const EdgeInsets& insets);
    const EdgeInsets& screenSafeAreaInsets() const;
    EdgeInsets safeAreaInsets(const View& view) const;

    // Views whose container places them (a stack's arranged views): their
    // constraints may fix only their size without that being reported.
    void setPositionedByContainer(View& view, bool on);

    // The constant of an active width or height constraint of the view
    // alone, if it has one.
    std::optional<double> constrainedDimension(const View& view, LayoutAttribute attribute) const;

    const std::vector<std::shared_ptr<LayoutConstraint>>& activeConstraints() const {
        return active_;
    }

  private:
    friend class LayoutConstraint;
    friend void setTranslatesAutoresizingMaskIntoConstraints(View& view, bool translates);
    LayoutEngine();

    void activate(const std::shared_ptr<LayoutConstraint>& constraint);
    void deactivate(const LayoutConstraint* constraint);
    class Solver;
    // One pass over the active constraints; true when any view moved.
    bool solveOnce();
    void dropConstraintsOfGoneViews();
    void reportOnce(const View* view, const std::string& text);

    std::vector<std::shared_ptr<LayoutConstraint>> active_;
    std::vector<IntrinsicSizeProvider> providers_;
    // Keyed by address, checked against the weak pointer so a new view at
    // an old address starts clean.
    std::map<const View*, std::weak_ptr<View>> forced_;
    std::map<const View*, std::weak_ptr<View>> containerPlaced_;
    struct Reported {
        std::weak_ptr<View> view;
        std::set<std::string> texts;
    };
    std::map<const View*, Reported> reported_;
    bool solving_ = false;
};

}  // namespace tk
