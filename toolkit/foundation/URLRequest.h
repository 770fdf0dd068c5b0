#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/foundation/URL.h"

namespace tk {

enum class URLRequestCachePolicy {
    UseProtocolCachePolicy,
    // Always asks the server, whatever was fetched before.
    ReloadIgnoringLocalCacheData,
};

// One HTTP request: where, how, and how long to wait for the whole answer.
struct URLRequest {
    explicit URLRequest(
        URL url, URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy,
        double timeoutInterval = 60)
        : url(std::move(url)), cachePolicy(cachePolicy), timeoutInterval(timeoutInterval) {}

    // Replaces an earlier value of the same field (names compare without case).
    void setValue(const std::string& value, const std::string& field);

    URL url;
    URLRequestCachePolicy cachePolicy;
    // Seconds on the main run loop's clock from resume() to the end of the answer.
    double timeoutInterval;
    std::string httpMethod = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string httpBody;
    // False when only the status and headers matter: the transfer ends as soon as the
    // final answer's headers have come, and a body of any size is neither read nor an
    // error.
    bool needsBody = true;
};

// The server's answer, once its headers have come.
struct URLResponse {
    // Where the answer came from, after redirects.
    std::optional<URL> url;
    int statusCode = 0;
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of a header (names compare without case), or "".
    std::string header(const std::string& name) const;
    // The content type without its parameters, in lower case ("text/html").
    std::string mimeType() const;
};

enum class URLErrorCode {
    Cancelled,
    TimedOut,
    // Not http or https, or a redirect to such an address.
    UnsupportedURL,
    CannotConnect,
    TooManyRedirects,
    // The body passed the session's size limit; what came is dropped.
    ResponseTooLarge,
    // Arrived, but of a kind the receiver cannot show or read.
    CannotDecodeContent,
    NetworkFailure,
};

struct URLError {
    URLErrorCode code;
    std::string message;
};

// What a data task delivers: the body and the response, or an error. An HTTP error
// status (404, 500) is a response, not an error: read statusCode.
struct URLSessionResult {
    std::string data;
    std::optional<URLResponse> response;
    std::optional<URLError> error;
};

}  // namespace tk
