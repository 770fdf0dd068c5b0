/*
 * Makes anchors and constraints and switches constraints on and off. An anchor is a weak reference
 * to a view, a safe-area flag and an attribute; make joins one or two of them into a
 * LayoutConstraint, which starts inactive. setActive only adds it to or takes it from the shared
 * LayoutEngine's list, so views move at the engine's next solve, not here. The rest is text for
 * the log and the anchor accessors of View.
 */
#include "toolkit/lists/LayoutAnchor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/lists/LayoutEngine.h"
#include "toolkit/ui/View.h"

namespace tk {

namespace {

// The entries must follow the member order of LayoutAnchors. Every anchor type accepts any
// attribute, so a swapped pair would compile and quietly pin the wrong edge.
LayoutAnchors anchorsFor(LayoutItem item) {
    using A = LayoutAttribute;
    return {
        {item, A::Leading}, {item, A::Trailing}, {item, A::Left},   {item, A::Right},
        {item, A::CenterX}, {item, A::Top},      {item, A::Bottom}, {item, A::CenterY},
        {item, A::Width},   {item, A::Height},
    };
}

const char* attributeName(LayoutAttribute a) {
    switch (a) {
        case LayoutAttribute::Left:
            return "left";
        case LayoutAttribute::Right:
            return "right";
        case LayoutAttribute::Top:
            return "top";
        case LayoutAttribute::Bottom:
            return "bottom";
        case LayoutAttribute::Leading:
            return "leading";
        case LayoutAttribute::Trailing:
            return "trailing";
        case LayoutAttribute::Width:
            return "width";
        case LayoutAttribute::Height:
            return "height";
        case LayoutAttribute::CenterX:
            return "centerX";
        case LayoutAttribute::CenterY:
            return "centerY";
    }
    return "?";
}

std::string itemName(const LayoutItem& item) {
    auto v = item.view.lock();
    std::string name = v ? v->className() : "(gone)";
    return item.safeArea ? name + ".safeArea" : name;
}

// %g keeps six significant digits and drops trailing zeros, so 8.0 reads "8" and 0.5 reads "0.5".
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

// weak_from_this is empty until a shared_ptr owns the view, so anchors taken in a view's
// constructor refer to nothing and their constraints are dropped at the next solve.
LayoutAnchors anchors(View& view) {
    return anchorsFor({view.weak_from_this(), false});
}
LayoutAnchors anchors(const std::shared_ptr<View>& view) {
    return anchorsFor({view, false});
}
LayoutAnchors safeAreaAnchors(View& view) {
    return anchorsFor({view.weak_from_this(), true});
}
LayoutAnchors safeAreaAnchors(const std::shared_ptr<View>& view) {
    return anchorsFor({view, true});
}

// View's anchor accessors live here, with the types they return, so that
// the view library needs nothing of the constraint library.
LayoutXAxisAnchor View::leadingAnchor() {
    return {{weak_from_this(), false}, LayoutAttribute::Leading};
}
LayoutXAxisAnchor View::leftAnchor() {
    return {{weak_from_this(), false}, LayoutAttribute::Left};
}
LayoutXAxisAnchor View::rightAnchor() {
    return {{weak_from_this(), false}, LayoutAttribute::Right};
}
LayoutYAxisAnchor View::topAnchor() {
    return {{weak_from_this(), false}, LayoutAttribute::Top};
}
LayoutYAxisAnchor View::bottomAnchor() {
    return {{weak_from_this(), false}, LayoutAttribute::Bottom};
}
LayoutYAxisAnchor View::centerYAnchor() {
    return {{weak_from_this(), false}, LayoutAttribute::CenterY};
}
LayoutDimension View::widthAnchor() {
    return {{weak_from_this(), false}, LayoutAttribute::Width};
}
LayoutDimension View::heightAnchor() {
    return {{weak_from_this(), false}, LayoutAttribute::Height};
}
// Only a flag is recorded; the insets themselves are worked out afresh in each solver pass.
LayoutAnchors View::safeAreaLayoutGuide() {
    return safeAreaAnchors(*this);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::make(const LayoutAnchor* other, double multiplier,
                                                     double constant) const {
    // Without another anchor the constant is the whole right side. The second item is then empty,
    // and hasSecond_ must be checked before it is used.
    if (other)
        return std::make_shared<LayoutConstraint>(item_, attribute_, other->item_,
                                                  other->attribute_, true, multiplier, constant);
    return std::make_shared<LayoutConstraint>(item_, attribute_, LayoutItem{}, attribute_, false, 0,
                                              constant);
}

LayoutConstraint::LayoutConstraint(LayoutItem first, LayoutAttribute firstAttribute,
                                   LayoutItem second, LayoutAttribute secondAttribute,
                                   bool hasSecond, double multiplier, double constant)
    : first_(std::move(first)),
      firstAttribute_(firstAttribute),
      second_(std::move(second)),
      secondAttribute_(secondAttribute),
      hasSecond_(hasSecond),
      multiplier_(multiplier),
      constant_(constant) {}

void LayoutConstraint::activateConstraints(
    const std::vector<std::shared_ptr<LayoutConstraint>>& list) {
    for (auto& c : list)
        if (c)
            c->setActive(true);
}

void LayoutConstraint::deactivateConstraints(
    const std::vector<std::shared_ptr<LayoutConstraint>>& list) {
    for (auto& c : list)
        if (c)
            c->setActive(false);
}

void LayoutConstraint::setActive(bool active) {
    if (active == active_)
        return;
    // Set before the engine is called, because the engine may hold the last shared_ptr and
    // deactivate can destroy this object; nothing may touch a member after that call. Activating
    // needs a constraint already owned by a shared_ptr, or shared_from_this throws.
    active_ = active;
    if (active)
        LayoutEngine::shared().activate(shared_from_this());
    else
        LayoutEngine::shared().deactivate(this);
}

// A multiplier of 1 and a constant of 0 are left out, and the sign becomes the operator, as in
// "A.width == 0.5 * B.width - 4".
std::string LayoutConstraint::description() const {
    std::string text = itemName(first_) + "." + attributeName(firstAttribute_) + " == ";
    if (!hasSecond_)
        return text + number(constant_);
    if (multiplier_ != 1)
        text += number(multiplier_) + " * ";
    text += itemName(second_) + "." + attributeName(secondAttribute_);
    if (constant_ != 0)
        text += (constant_ < 0 ? " - " : " + ") + number(std::fabs(constant_));
    return text;
}

// False makes the view's position and size unknowns of the solver even if no constraint has it as
// first item. This alone starts no solve: with no active constraint the view stays where it is.
void setTranslatesAutoresizingMaskIntoConstraints(View& view, bool translates) {
    auto& engine = LayoutEngine::shared();
    if (translates)
        engine.forced_.erase(&view);
    else
        engine.forced_[&view] = view.weak_from_this();
}

}  // namespace tk
