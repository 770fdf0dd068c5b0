#pragma once

class CountingDot;

// A Counting dot's callback to its screen (designed as `dotDelegate`).
class CountingDotDelegate {
  public:
    virtual ~CountingDotDelegate() = default;
    virtual void dotTapped(CountingDot& dot) = 0;
};
