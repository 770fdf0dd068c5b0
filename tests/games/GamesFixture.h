#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/ViewController.h"

// The app fixture plus the games' own sounds and settings, and a navigation
// stack to push a game screen onto.
class GamesTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        auto dir = std::filesystem::path(sounds.path());
        for (char c = 'a'; c <= 'k'; ++c)
            fixtures::write(dir / (std::string(1, c) + ".mp3"), fixtures::mp3(0.1));
        for (int n = 1; n <= 12; ++n)
            fixtures::write(dir / (std::to_string(n) + ".wav"), fixtures::wav(0.1));
        fixtures::write(dir / "error-2.wav", fixtures::wav(0.1));
        auto& d = defaults();
        d.setBool(true, "dotSound");
        d.setBool(true, "dotBorder");
        d.setFloat(1, "COUNT_FROM");
        d.setFloat(1, "COUNT_BY");
        d.setFloat(101, "COUNT_TO");
    }
    void TearDown() override {
        nav.reset();
        AppTest::TearDown();
    }

    // Pushes a new screen of type T over a plain root, without animation.
    template <class T>
    std::shared_ptr<T> show() {
        nav = std::make_shared<tk::NavigationController>(std::make_shared<tk::ViewController>());
        nav->setNavigationBarHidden(true, false);
        window->setRootViewController(nav);
        auto screen = std::make_shared<T>();
        nav->pushViewController(screen, false);
        frame();
        return screen;
    }
    // Pops back to the root, as the home button does.
    void leave() {
        nav->popToRootViewControllerAnimated(false);
        frame();
    }

    // Subviews of `parent` of type T, back to front.
    template <class T>
    static std::vector<std::shared_ptr<T>> childrenOf(const tk::View& parent) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& v : parent.subviews())
            if (auto t = std::dynamic_pointer_cast<T>(v))
                out.push_back(t);
        return out;
    }

    size_t played(const std::string& file) const {
        size_t n = 0;
        for (auto& f : soundsPlayed())
            n += f == file;
        return n;
    }

    std::shared_ptr<tk::NavigationController> nav;
};
