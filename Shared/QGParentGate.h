#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/foundation/Color.h"
#include "toolkit/ui/View.h"

namespace tk {
class AttributedText;
class Label;
}  // namespace tk

// The overlay that stands between a child and what is meant for adults. It
// dims the screen and slides up a card asking for a two-finger swipe in a
// random direction; the swipe runs the action and dismisses the gate, a tap
// anywhere dismisses it without running the action. A gate is used once and
// removes itself from its parent when it has gone.
//
// A caller makes it with the frame of its full-screen view, sets the
// action, and adds it on top of that view:
//
//     auto gate = QGParentGate::create(view()->frame());
//     gate->setActionItem([weakSelf] { ... });
//     view()->addSubview(gate);
class QGParentGate : public tk::View {
  public:
    using Action = std::function<void()>;

    // Builds the overlay and starts its entrance at once. `frame` is the
    // area to cover, in the coordinates of the view that will hold the gate.
    static std::shared_ptr<QGParentGate> create(tk::Rect frame);
    explicit QGParentGate(tk::Rect frame);

    const Action& actionItem() const { return actionItem_; }
    void setActionItem(Action action) { actionItem_ = std::move(action); }

    // Runs the action and dismisses the gate (the two-finger swipe).
    void accessGranted();
    // Dismisses the gate without running the action (any tap).
    void closeGate();

    // The swipe direction asked for (a SwipeDirection code) and the header
    // band's colour, which also marks the instruction's key words.
    int direction() const { return direction_; }
    tk::Color headerColor() const { return headerColor_; }

    // The instruction for a direction word: the localised format filled
    // with the word, the number of fingers and the plural suffix, in the
    // label's font and colour, with the word and the digit "2" in `accent`.
    // A translation lacking either of them leaves that colouring out.
    static tk::AttributedText instructionText(const std::string& directionWord,
                                              const tk::Color& accent);

  private:
    void build();

    std::shared_ptr<tk::View> blackBackground_;
    std::shared_ptr<tk::View> box_;
    std::shared_ptr<tk::Label> order_;
    Action actionItem_;
    int direction_ = 0;
    tk::Color headerColor_;
    // Set once passing or closing has begun: later gestures are ignored, so
    // the action runs once and the views are removed once.
    bool leaving_ = false;
};
