#pragma once

#include "toolkit/ui/ViewController.h"

// The kit's plain screen: a subclass builds its views in setUpContent, which runs once,
// right after the view has loaded.
class ViewController : public tk::ViewController {
  public:
    void viewDidLoad() override;
    virtual void setUpContent() {}
};
