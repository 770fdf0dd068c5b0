#pragma once

#include <optional>
#include <string>
#include <vector>

// An entry of the maker's app tables, compiled into the app's
// configuration: the maker's games (`QGApps`, this app among them) and the
// apps of its second brand (`VexaApps`).
struct OtherApp {
    std::string name;     // display name
    std::string icon;     // image name under icons/
    std::string storeId;  // decimal digits

    static std::vector<OtherApp> QGApps();
    static std::vector<OtherApp> VexaApps();
    // This app's own entry of QGApps: the first whose store id is the app's
    // own; none when there is no such entry.
    static std::optional<OtherApp> ownEntry();

    // The store's page of the app: the store's app-page address followed
    // directly by the store id; empty without a store id.
    std::string storeLink() const;
};
