#pragma once

#include <map>
#include <memory>
#include <string>

namespace tk {

// What a reporting client is set up with. Made from the app's analytics
// identifier alone; the endpoint defaults to the build-time configuration's
// "analyticsEndpoint" (an empty endpoint sends nothing).
struct SignalClientConfiguration {
    explicit SignalClientConfiguration(std::string appID);

    std::string appID;
    std::string endpoint;
};

// The usage-signal reporting client: the app hands it named signals with
// text parameters and never waits for them. Each signal is also reported as
// a "signal" event.
class SignalClient {
  public:
    using Parameters = std::map<std::string, std::string>;

    static SignalClient& shared();

    void initialize(const SignalClientConfiguration& configuration);
    bool isInitialized() const { return initialized_; }
    // Fire and forget; cheap enough for the main thread.
    void send(const std::string& name, const Parameters& parameters = {});

  private:
    SignalClient() = default;
    bool initialized_ = false;
    std::string appID_;
    std::string endpoint_;
};

}  // namespace tk
