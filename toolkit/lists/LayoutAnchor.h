#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tk {

class View;

enum class LayoutAttribute {
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY,
};

// One side of a constraint: a view's rectangle, or the part of it inside
// the safe area.
struct LayoutItem {
    std::weak_ptr<View> view;
    bool safeArea = false;
};

class LayoutConstraint;

// An edge, centre or size of a view, to build constraints from. Anchors are
// typed by axis so that a top cannot be tied to a left.
class LayoutAnchor {
  public:
    LayoutAnchor(LayoutItem item, LayoutAttribute attribute)
        : item_(std::move(item)), attribute_(attribute) {}
    const LayoutItem& item() const { return item_; }
    LayoutAttribute attribute() const { return attribute_; }

  protected:
    std::shared_ptr<LayoutConstraint> make(const LayoutAnchor* other, double multiplier,
                                           double constant) const;

  private:
    LayoutItem item_;
    LayoutAttribute attribute_;
};

class LayoutXAxisAnchor : public LayoutAnchor {
  public:
    using LayoutAnchor::LayoutAnchor;
    std::shared_ptr<LayoutConstraint> constraintEqualToAnchor(const LayoutXAxisAnchor& anchor,
                                                              double constant = 0) const {
        return make(&anchor, 1, constant);
    }
};

class LayoutYAxisAnchor : public LayoutAnchor {
  public:
    using LayoutAnchor::LayoutAnchor;
    std::shared_ptr<LayoutConstraint> constraintEqualToAnchor(const LayoutYAxisAnchor& anchor,
                                                              double constant = 0) const {
        return make(&anchor, 1, constant);
    }
};

class LayoutDimension : public LayoutAnchor {
  public:
    using LayoutAnchor::LayoutAnchor;
    std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const {
        return make(nullptr, 0, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintEqualToAnchor(const LayoutDimension& anchor,
                                                              double constant = 0) const {
        return make(&anchor, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintEqualToAnchor(const LayoutDimension& anchor,
                                                              double multiplier,
                                                              double constant) const {
        return make(&anchor, multiplier, constant);
    }
};

// The anchors of a view or of its safe area.
struct LayoutAnchors {
    LayoutXAxisAnchor leading, trailing, left, right, centerX;
    LayoutYAxisAnchor top, bottom, centerY;
    LayoutDimension width, height;
};

LayoutAnchors anchors(View& view);
LayoutAnchors anchors(const std::shared_ptr<View>& view);
// The view's rectangle less the part of the screen's safe-area insets it
// lies under.
LayoutAnchors safeAreaAnchors(View& view);
LayoutAnchors safeAreaAnchors(const std::shared_ptr<View>& view);

// first = multiplier × second + constant, solved during the layout pass
// while active. A constraint does not keep its views alive; once one of
// them is gone it is dropped.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
  public:
    LayoutConstraint(LayoutItem first, LayoutAttribute firstAttribute, LayoutItem second,
                     LayoutAttribute secondAttribute, bool hasSecond, double multiplier,
                     double constant);

    static void activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& list);
    static void deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& list);

    bool isActive() const { return active_; }
    void setActive(bool active);
    double constant() const { return constant_; }
    void setConstant(double constant) { constant_ = constant; }
    double multiplier() const { return multiplier_; }

    const LayoutItem& firstItem() const { return first_; }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }

    // "Label.top == UIView.bottom + 8", for the log.
    std::string description() const;

  private:
    friend class LayoutEngine;
    LayoutItem first_;
    LayoutAttribute firstAttribute_;
    LayoutItem second_;
    LayoutAttribute secondAttribute_;
    bool hasSecond_;
    double multiplier_;
    double constant_;
    bool active_ = false;
    bool reported_ = false;
};

// Whether the view's frame is left to the constraints. Views that are the
// first item of an active constraint always are; this marks one that only
// appears as a second item. Passing true hands it back to its frame.
void setTranslatesAutoresizingMaskIntoConstraints(View& view, bool translates);

}  // namespace tk
