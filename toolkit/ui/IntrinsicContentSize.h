#pragma once

#include "toolkit/foundation/Geometry.h"

namespace tk {

// A dimension a view has no natural size in.
inline constexpr double kViewNoIntrinsicMetric = -1;

// Views that know the size their content wants (a label's text, an image
// view's image, a switch's fixed size). Layout and the navigation bar ask
// through this interface; either dimension may be kViewNoIntrinsicMetric.
class IntrinsicContentSizing {
  public:
    virtual ~IntrinsicContentSizing() = default;
    virtual Size intrinsicContentSize() const = 0;
};

}  // namespace tk
