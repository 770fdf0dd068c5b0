#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls/Control.h"
#include "toolkit/ui/UiFixture.h"

// The phone screen of the ui tests, with helpers that move a finger in
// frame-sized steps the way the headless drag does.
class ControlsTest : public UiTest {
  protected:
    void drag(tk::Point from, tk::Point to, double seconds, bool lift = true) {
        down(1, from.x, from.y);
        int steps = std::max(1, int(seconds * 60));
        for (int i = 1; i <= steps; ++i) {
            advance(1.0 / 60);
            double f = double(i) / steps;
            move(1, from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
        }
        if (lift)
            up(1, to.x, to.y);
    }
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
