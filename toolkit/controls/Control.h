#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/controls/IntrinsicContentSize.h"
#include "toolkit/controls/Tint.h"
#include "toolkit/foundation/Color.h"
#include "toolkit/ui/Touch.h"
#include "toolkit/ui/View.h"

namespace tk {

// What a control reports to its targets; combine with |.
enum ControlEvents : unsigned {
    kControlEventTouchDown = 1u << 0,
    kControlEventTouchDownRepeat = 1u << 1,
    kControlEventTouchDragInside = 1u << 2,
    kControlEventTouchDragOutside = 1u << 3,
    kControlEventTouchDragEnter = 1u << 4,
    kControlEventTouchDragExit = 1u << 5,
    kControlEventTouchUpInside = 1u << 6,
    kControlEventTouchUpOutside = 1u << 7,
    kControlEventTouchCancel = 1u << 8,
    kControlEventValueChanged = 1u << 12,
    kControlEventPrimaryActionTriggered = 1u << 13,
    kControlEventAllTouchEvents = 0x0fffu,
    kControlEventAllEvents = 0xffffffffu,
};

// A control's state, as per-state values (titles, images) are keyed.
enum ControlState : unsigned {
    kControlStateNormal = 0,
    kControlStateHighlighted = 1u << 0,
    kControlStateDisabled = 1u << 1,
    kControlStateSelected = 1u << 2,
};

// A view that turns a finger into events for its targets: it tracks one
// touch from touch-down, knows whether the finger is still inside (a finger
// may stray kTouchSlop points outside before it no longer is), highlights
// while pressed inside, and reports touch-up-inside or -outside at the end.
class Control : public View, public IntrinsicContentSizing, public TintColorProviding {
  public:
    static constexpr double kTouchSlop = 70;

    using Action = std::function<void(Control& sender)>;

    Control();
    explicit Control(const Rect& frame);
    ~Control() override;

    // Runs `action` for each of `events`; the id removes it again.
    int addAction(Action action, unsigned events);
    // Calls target->method while the target lives. The target (never owned)
    // is also the key for removeTarget.
    template <class T>
    int addTarget(const std::weak_ptr<T>& target, void (T::*method)(Control&), unsigned events) {
        return addTargetAction(
            target.lock().get(), target,
            [target, method](Control& sender) {
                if (auto t = target.lock())
                    ((*t).*method)(sender);
            },
            events);
    }
    template <class T>
    int addTarget(const std::weak_ptr<T>& target, void (T::*method)(), unsigned events) {
        return addTargetAction(
            target.lock().get(), target,
            [target, method](Control&) {
                if (auto t = target.lock())
                    ((*t).*method)();
            },
            events);
    }
    template <class T, class M>
    int addTarget(const std::shared_ptr<T>& target, M method, unsigned events) {
        return addTarget(std::weak_ptr<T>(target), method, events);
    }
    // Removes the target's actions for `events` (nullptr: every target's).
    void removeTarget(const void* target, unsigned events = kControlEventAllEvents);
    // The events some action listens for.
    unsigned allControlEvents() const;
    // Runs every action registered for any of `events`, in the order added.
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;

    // The tint this control draws in: its own, else the nearest ancestor's,
    // else the system tint.
    std::optional<Color> tintColor() const override { return tint_; }
    virtual void setTintColor(std::optional<Color> color);
    Color effectiveTintColor() const { return inheritedTintColor(*this); }

    bool isTracking() const { return tracking_; }

    // Tracking hooks, called with the tracked touch; begin and continue
    // answer whether to go on tracking.
    virtual bool beginTrackingWithTouch(const Touch& touch, const Event* event);
    virtual bool continueTrackingWithTouch(const Touch& touch, const Event* event);
    virtual void endTrackingWithTouch(const Touch* touch, const Event* event);
    virtual void cancelTrackingWithEvent(const Event* event);

    Size intrinsicContentSize() const override {
        return {kViewNoIntrinsicMetric, kViewNoIntrinsicMetric};
    }

    // An enabled control keeps its own gesture, a one-finger single tap,
    // from tap recognisers of its ancestors, so its action still runs.
    bool takesPrecedenceOverGestureRecognizer(const GestureRecognizer& recognizer) const override;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

  protected:
    // Called after enabled, selected or highlighted changed.
    virtual void stateDidChange() {}
    // Called when the effective tint may have changed.
    virtual void tintColorDidChange() {}
    // Whether a point of the bounds space counts as inside for tracking.
    bool isPointWithinSlop(Point p) const;

  private:
    int addTargetAction(const void* target, std::weak_ptr<const void> owner, Action action,
                        unsigned events);
    // Forgets the actions of targets that are gone.
    void dropReleasedTargets();
    const Touch* trackedTouch(const TouchSet& touches) const;

    struct Entry {
        int id;
        const void* target;
        std::weak_ptr<const void> owner;
        bool owned;
        unsigned events;
        Action action;
    };
    std::vector<Entry> entries_;
    int nextId_ = 1;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    int trackedId_ = -1;
    std::optional<Color> tint_;
};

}  // namespace tk
