#pragma once

class CollectorDot;

// A Collector dot's callbacks to its level view.
class CollectorDotProtocol {
  public:
    virtual ~CollectorDotProtocol() = default;
    // The dot has finished dropping into the hole.
    virtual void doneMoving(CollectorDot& dot) = 0;
    // A dot is dropping into the hole.
    virtual void playSound() = 0;
};
