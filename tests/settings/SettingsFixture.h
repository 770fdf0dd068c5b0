#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "audio/MusicManager.h"
#include "audio/QGSoundEngine.h"
#include "toolkit/ui/NavigationController.h"

// The app fixture plus every song of the catalogue (short tones under the
// songs' file names) and the list screens' sounds, with a helper that
// presents a screen in a navigation stack of its own, as the parents' menu
// does.
class SettingsTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        for (const auto& song : MusicManager::shared().sounds())
            fixtures::write(std::filesystem::path(sounds.path()) / song->fileName(),
                            fixtures::wav(30));
        root = std::make_shared<tk::ViewController>();
        window->setRootViewController(root);
        advance(0.1);
    }

    // Presents `screen` as the root of a new navigation stack and lets the
    // presentation finish.
    std::shared_ptr<tk::NavigationController> present(std::shared_ptr<tk::ViewController> screen) {
        auto nav = std::make_shared<tk::NavigationController>(std::move(screen));
        root->presentViewController(nav, true);
        advance(1);
        return nav;
    }

    // Sound events of one mixer, in order.
    std::vector<nlohmann::json> soundEvents(const std::string& mixer) const {
        std::vector<nlohmann::json> out;
        for (auto& e : eventsOfType("sound"))
            if (e["mixer"] == mixer)
                out.push_back(e);
        return out;
    }

    std::shared_ptr<tk::ViewController> root;
};
