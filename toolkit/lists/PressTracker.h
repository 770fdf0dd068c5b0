#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/lists/IndexPath.h"
#include "toolkit/ui/Touch.h"
#include "toolkit/ui/View.h"

namespace tk {

// How a list turns a finger into a selection: the first finger that lands on
// a cell highlights it, and lifting that finger inside the same row or item
// moves the selection there, deselecting the one chosen before. A list owns
// one, forwards its touches, and answers the lookups below; the selection
// itself stays the list's.
template <class Cell>
class PressTracker {
  public:
    struct Hooks {
        std::function<std::optional<IndexPath>(Point)> indexPathAtPoint;
        std::function<Rect(const IndexPath&)> rectForIndexPath;
        // The cell on screen for the index path, or null.
        std::function<std::shared_ptr<Cell>(const IndexPath&)> cellForIndexPath;
        std::function<bool(const IndexPath&)> shouldHighlight;
        std::function<void(const IndexPath&)> didDeselect;
        std::function<void(const IndexPath&)> didSelect;
    };

    PressTracker(View& owner, std::optional<IndexPath>& selected, Hooks hooks)
        : owner_(owner), selected_(selected), hooks_(std::move(hooks)) {}

    void touchesBegan(const TouchSet& touches) {
        if (pressed_ || touches.empty())
            return;
        const auto& touch = touches.front();
        auto ip = hooks_.indexPathAtPoint(touch->locationInView(&owner_));
        if (!ip)
            return;
        auto cell = hooks_.cellForIndexPath(*ip);
        auto hit = touch->view();
        // Fingers on a floating header or a footer over the cell are not on it.
        if (!cell || !hit || !hit->isDescendantOfView(cell.get()))
            return;
        if (!hooks_.shouldHighlight(*ip))
            return;
        pressed_ = ip;
        pressedTouch_ = touch->identifier();
        pressedCell_ = cell;
        cell->setHighlighted(true);
    }

    void touchesEnded(const TouchSet& touches) {
        if (!pressed_)
            return;
        auto it = std::find_if(touches.begin(), touches.end(),
                               [this](const auto& t) { return t->identifier() == pressedTouch_; });
        if (it == touches.end())
            return;
        IndexPath ip = *pressed_;
        bool inside = hooks_.rectForIndexPath(ip).contains((*it)->locationInView(&owner_));
        cancel();
        if (!inside)
            return;
        if (selected_ && *selected_ != ip) {
            IndexPath old = *selected_;
            selected_.reset();
            if (auto cell = hooks_.cellForIndexPath(old); cell && cell->isSelected())
                cell->setSelected(false);
            hooks_.didDeselect(old);
        }
        selected_ = ip;
        if (auto cell = hooks_.cellForIndexPath(ip))
            cell->setSelected(true);
        hooks_.didSelect(ip);
    }

    // Drops the press and unhighlights its cell, which may already have left
    // the screen: a queued cell must not come back highlighted.
    void cancel() {
        if (!pressed_)
            return;
        if (auto cell = pressedCell_.lock())
            cell->setHighlighted(false);
        pressedCell_.reset();
        pressed_.reset();
        pressedTouch_ = -1;
    }

    // For a cell leaving the screen, before or after it is queued.
    void cancelIfPressing(const IndexPath& ip) {
        if (pressed_ == ip)
            cancel();
    }

  private:
    View& owner_;
    std::optional<IndexPath>& selected_;
    Hooks hooks_;
    std::optional<IndexPath> pressed_;
    std::weak_ptr<Cell> pressedCell_;
    int pressedTouch_ = -1;
};

}  // namespace tk
