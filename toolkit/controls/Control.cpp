/*
 * Turns touches into a highlighted state and into events for registered actions. One touch is
 * followed by its identifier from began to ended or cancelled, and other touches are ignored by
 * the later handlers. Subclasses join in through the tracking hooks and through stateDidChange,
 * which runs when a state flag really changes. Actions may alter the list or release the control,
 * so sending works on copies.
 */
#include "toolkit/controls/Control.h"

#include <algorithm>

#include "toolkit/ui/TapGestureRecognizer.h"

namespace tk {

Control::Control() = default;

Control::Control(const Rect& frame) : View(frame) {}

Control::~Control() = default;

// Without a target the entry has no owner to outlive, so it stays until removeTarget clears its
// events.
int Control::addAction(Action action, unsigned events) {
    return addTargetAction(nullptr, {}, std::move(action), events);
}

// Returns the new entry's id, or 0 when the action is empty or no event is given. A non-null
// target ties the entry to owner: once that expires, the entry is dropped.
int Control::addTargetAction(const void* target, std::weak_ptr<const void> owner, Action action,
                             unsigned events) {
    dropReleasedTargets();
    if (!action || events == 0)
        return 0;
    int id = nextId_++;
    const bool owned = target != nullptr;
    entries_.push_back({id, target, std::move(owner), owned, events, std::move(action)});
    return id;
}

void Control::dropReleasedTargets() {
    std::erase_if(entries_, [](const Entry& e) { return e.owned && e.owner.expired(); });
}

// Clears the given bits and erases entries with none left: one registered for touch down and touch
// up inside keeps the latter when only touch down is removed. A null target matches every entry.
void Control::removeTarget(const void* target, unsigned events) {
    for (Entry& e : entries_)
        if (!target || e.target == target)
            e.events &= ~events;
    std::erase_if(entries_, [](const Entry& e) { return e.events == 0; });
}

// Being const it cannot prune the list, so it skips entries whose owner has gone.
unsigned Control::allControlEvents() const {
    unsigned all = 0;
    for (const Entry& e : entries_)
        if (!e.owned || !e.owner.expired())
            all |= e.events;
    return all;
}

void Control::sendActionsForControlEvents(unsigned events) {
    // An action may add or remove actions, or release the control.
    auto keep = weak_from_this().lock();
    dropReleasedTargets();
    // Copied first because an action may change entries_ and invalidate the loop. An action
    // removed by an earlier one in the same round therefore still runs, and one matching several
    // bits runs once.
    std::vector<Action> due;
    for (const Entry& e : entries_)
        if (e.events & events)
            due.push_back(e.action);
    for (auto& action : due)
        action(*this);
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Cleared directly rather than through setHighlighted, so that one stateDidChange covers both
    // flags.
    if (!enabled)
        highlighted_ = false;
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    stateDidChange();
}

// The flags combine, so a selected button being pressed reports selected and highlighted together.
unsigned Control::state() const {
    unsigned s = kControlStateNormal;
    if (highlighted_)
        s |= kControlStateHighlighted;
    if (!enabled_)
        s |= kControlStateDisabled;
    if (selected_)
        s |= kControlStateSelected;
    return s;
}

void Control::setTintColor(std::optional<Color> color) {
    tint_ = color;
    tintColorDidChange();
    setNeedsDisplay();
}

// Only a one-finger single tap competes with pressing the control; other gestures, and a disabled
// control, get no precedence.
bool Control::takesPrecedenceOverGestureRecognizer(const GestureRecognizer& recognizer) const {
    auto* tap = dynamic_cast<const TapGestureRecognizer*>(&recognizer);
    return enabled_ && tap && tap->numberOfTapsRequired() == 1 &&
           tap->numberOfTouchesRequired() == 1;
}

// The negative inset widens the bounds by kTouchSlop on each side, so a finger slightly off the
// edge still counts as inside.
bool Control::isPointWithinSlop(Point p) const {
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
}

bool Control::beginTrackingWithTouch(const Touch&, const Event*) {
    return true;
}

bool Control::continueTrackingWithTouch(const Touch&, const Event*) {
    return true;
}

void Control::endTrackingWithTouch(const Touch*, const Event*) {}

void Control::cancelTrackingWithEvent(const Event*) {}

// The pointer belongs to the given set and is valid only as long as that is. Null means that the
// followed touch is not among these.
const Touch* Control::trackedTouch(const TouchSet& touches) const {
    for (const auto& t : touches)
        if (t->identifier() == trackedId_)
            return t.get();
    return nullptr;
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
    if (!enabled_) {
        View::touchesBegan(touches, event);
        return;
    }
    // A further finger is ignored while the first is being tracked.
    if (tracking_ || touches.empty())
        return;
    const Touch& touch = *touches.front();
    trackedId_ = touch.identifier();
    touchInside_ = true;
    // A hook returning false ends only the tracking callbacks; the highlight and the control
    // events still follow the touch.
    tracking_ = beginTrackingWithTouch(touch, &event);
    setHighlighted(true);
    sendActionsForControlEvents(kControlEventTouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
    const Touch* touch = trackedTouch(touches);
    if (!touch)
        return;
    auto keep = weak_from_this().lock();
    bool wasInside = touchInside_;
    touchInside_ = isPointWithinSlop(touch->locationInView(this));
    setHighlighted(touchInside_);
    // The crossing is sent before the position: a finger sliding out causes drag exit and then
    // drag outside.
    if (touchInside_ != wasInside)
        sendActionsForControlEvents(touchInside_ ? kControlEventTouchDragEnter
                                                 : kControlEventTouchDragExit);
    sendActionsForControlEvents(touchInside_ ? kControlEventTouchDragInside
                                             : kControlEventTouchDragOutside);
    if (tracking_ && !continueTrackingWithTouch(*touch, &event)) {
        // Cleared before the hook, so touchesEnded will not call endTrackingWithTouch a second
        // time.
        tracking_ = false;
        endTrackingWithTouch(touch, &event);
    }
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
    const Touch* touch = trackedTouch(touches);
    if (!touch)
        return;
    auto keep = weak_from_this().lock();
    // Measured again, since the finger may have moved after the last move event.
    touchInside_ = isPointWithinSlop(touch->locationInView(this));
    bool wasTracking = tracking_;
    // Tracking and highlight are both reset before the events go out, so actions see a control
    // that has been let go.
    tracking_ = false;
    trackedId_ = -1;
    if (wasTracking)
        endTrackingWithTouch(touch, &event);
    setHighlighted(false);
    sendActionsForControlEvents(touchInside_ ? kControlEventTouchUpInside
                                             : kControlEventTouchUpOutside);
    if (touchInside_)
        sendActionsForControlEvents(kControlEventPrimaryActionTriggered);
    touchInside_ = false;
}

// Sends touch cancel in place of either touch up event, so an action bound to a completed tap does
// not run.
void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
    if (!trackedTouch(touches))
        return;
    auto keep = weak_from_this().lock();
    tracking_ = false;
    trackedId_ = -1;
    touchInside_ = false;
    cancelTrackingWithEvent(&event);
    setHighlighted(false);
    sendActionsForControlEvents(kControlEventTouchCancel);
}

}  // namespace tk
