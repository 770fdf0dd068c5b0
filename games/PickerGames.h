#pragma once

#include <memory>
#include <optional>
#include <string>

#include "games/PickerGame.h"

// What the four cards share: texts fixed at birth, a colour drawn once, the
// same decoration and the same way of starting a game. Only the screen made
// differs.
class PickerGameDescriptor : public PickerGame {
  public:
    std::string title() const override { return title_; }
    std::optional<std::string> subtitle() const override { return subtitle_; }
    tk::Color backgroundColor() const override { return backgroundColor_; }
    void decorateCard(tk::View& containerView) override;
    void launch(tk::ViewController& presenting) override;

  protected:
    PickerGameDescriptor(std::string title, std::optional<std::string> subtitle);
    virtual std::shared_ptr<tk::ViewController> makeScreen() const = 0;

  private:
    std::string title_;
    std::optional<std::string> subtitle_;
    tk::Color backgroundColor_;
};

class ClassicGame : public PickerGameDescriptor {
  public:
    ClassicGame();

  protected:
    std::shared_ptr<tk::ViewController> makeScreen() const override;
};

class CollectorGame : public PickerGameDescriptor {
  public:
    CollectorGame();

  protected:
    std::shared_ptr<tk::ViewController> makeScreen() const override;
};

class CountingGame : public PickerGameDescriptor {
  public:
    CountingGame();

  protected:
    std::shared_ptr<tk::ViewController> makeScreen() const override;
};

class RattleGame : public PickerGameDescriptor {
  public:
    RattleGame();

  protected:
    std::shared_ptr<tk::ViewController> makeScreen() const override;
};
