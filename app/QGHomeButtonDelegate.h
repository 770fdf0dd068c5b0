#pragma once

// The game screen that placed a QGHomeButton; told when the child goes home.
class QGHomeButtonDelegate {
  public:
    virtual ~QGHomeButtonDelegate() = default;
    virtual void goHome() = 0;
};
