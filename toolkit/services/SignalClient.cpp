#include "toolkit/services/SignalClient.h"

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Events.h"

namespace tk {

SignalClientConfiguration::SignalClientConfiguration(std::string id)
    : appID(std::move(id)),
      endpoint(Bundle::main().configurationValue("analyticsEndpoint").value_or("")) {}

SignalClient& SignalClient::shared() {
    static SignalClient client;
    return client;
}

void SignalClient::initialize(const SignalClientConfiguration& configuration) {
    appID_ = configuration.appID;
    endpoint_ = configuration.endpoint;
    initialized_ = true;
}

void SignalClient::send(const std::string& name, const Parameters& parameters) {
    emitEvent("signal", {{"name", name}, {"params", parameters}});
}

}  // namespace tk
