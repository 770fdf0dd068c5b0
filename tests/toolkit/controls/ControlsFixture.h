#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls/Control.h"
#include "toolkit/ui/UiFixture.h"

// The phone screen of the ui tests, with a helper that places a view in the
// window and lays it out.
class ControlsTest : public UiTest {
  protected:
    template <class V>
    std::shared_ptr<V> place(std::shared_ptr<V> view) {
        window->addSubview(view);
        window->layoutIfNeeded();
        return view;
    }
};

// Writes down the control events it hears, by name.
struct EventLog {
    std::vector<std::string> names;
    void attach(tk::Control& control) {
        static const std::pair<unsigned, const char*> kinds[] = {
            {tk::kControlEventTouchDown, "down"},
            {tk::kControlEventTouchDragExit, "exit"},
            {tk::kControlEventTouchDragEnter, "enter"},
            {tk::kControlEventTouchUpInside, "upInside"},
            {tk::kControlEventTouchUpOutside, "upOutside"},
            {tk::kControlEventTouchCancel, "cancel"},
            {tk::kControlEventValueChanged, "changed"},
        };
        for (auto [bit, name] : kinds) {
            std::string n = name;
            control.addAction([this, n](tk::Control&) { names.push_back(n); }, bit);
        }
    }
};
