#pragma once

#include <memory>

#include "app/QGPassThroughView.h"

// The Collector's black hole: a black disc under a translucent crescent,
// placed at random inside its bounds. Made of pass-through views only, so it
// never takes a touch: a dot under it can still be picked up.
class Hole : public QGPassThroughView {
  public:
    // The frame's width and height each grow by 5.
    static std::shared_ptr<Hole> create(tk::Rect frame, tk::Rect bounds);
    explicit Hole(tk::Rect frame) : QGPassThroughView(frame) {}

    tk::Rect boundsSize() const { return boundsSize_; }

  private:
    tk::Rect boundsSize_;
};
