#pragma once

#include "toolkit/ui/View.h"

// A view that takes a touch only where one of its visible, interactive
// children does; everywhere else the touch goes on to what lies below it.
// Without children it never takes a touch.
class QGPassThroughView : public tk::View {
  public:
    using tk::View::View;

    bool pointInside(tk::Point p, const tk::Event* event) const override;
};
