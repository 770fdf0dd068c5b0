#pragma once

class PopDot;

// The owner of a dot (its level view), told when the dot is popped.
class DotDelegate {
  public:
    virtual ~DotDelegate() = default;
    // Sent once, at the start of the pop, before the pop animation runs.
    virtual void dotPopped(PopDot& dot) = 0;
};
