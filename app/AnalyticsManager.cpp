/*
 * Passes usage events to the shared signal client. setup() configures that client with the
 * bundle's "analyticsId" and belongs before the first send; a screen view is an ordinary event
 * with a fixed name and one parameter.
 */
#include "app/AnalyticsManager.h"

#include "toolkit/foundation/Bundle.h"
#include "toolkit/services/SignalClient.h"

void AnalyticsManager::setup() {
    tk::SignalClientConfiguration configuration(
        tk::Bundle::main().configurationValue("analyticsId").value_or(""));
    tk::SignalClient::shared().initialize(configuration);
}

void AnalyticsManager::trackScreen(const std::string& screenName) {
    tk::SignalClient::shared().send("ScreenViewed", {{"screen", screenName}});
}

void AnalyticsManager::trackEvent(const std::string& event,
                                  const std::map<std::string, std::string>& parameters) {
    tk::SignalClient::shared().send(event, parameters);
}
