/*
 * Reads the app tables from the bundle's configuration and turns their records into OtherApp
 * values. Each call reads the configuration afresh and returns its own copy, so callers may keep
 * or change the result.
 */
#include "Shared/OtherApp.h"

#include "toolkit/foundation/Bundle.h"

namespace {

std::vector<OtherApp> table(const std::string& key) {
    std::vector<OtherApp> apps;
    for (auto& record : tk::Bundle::main().configurationList(key))
        apps.push_back({record["name"], record["icon"], record["storeId"]});
    return apps;
}

}  // namespace

std::vector<OtherApp> OtherApp::QGApps() {
    return table("QGApps");
}

std::vector<OtherApp> OtherApp::VexaApps() {
    return table("VexaApps");
}

std::optional<OtherApp> OtherApp::ownEntry() {
    auto own = tk::Bundle::main().configurationValue("appStoreId");
    // Without an id of its own the app cannot be matched, and this also stops an entry with an
    // empty storeId from passing as the own one.
    if (!own || own->empty())
        return std::nullopt;
    for (auto& app : QGApps())
        if (app.storeId == *own)
            return app;
    return std::nullopt;
}

std::string OtherApp::storeLink() const {
    // Callers can test for an empty link instead of looking at the id.
    if (storeId.empty())
        return {};
    return tk::Bundle::main().configurationValue("appStoreAppPageURL").value_or("") + storeId;
}
