#pragma once

// What a level view tells the game screen that shows it.
class LevelProtocol {
  public:
    virtual ~LevelProtocol() = default;
    // The level is finished; the screen lays the next one.
    virtual void next() = 0;
    // One dot reached its goal (sent by the Collector's level view only).
    virtual void dotCollected() = 0;
};
