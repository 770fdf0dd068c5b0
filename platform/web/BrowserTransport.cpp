/*
 * Each request runs as a fetch() in the page, and its answer comes back through the exported
 * function zimbleFetchDone. An integer id ties the two sides together: C++ keeps the control and
 * the callback under it in one static map, the page keeps the AbortController under it. Aborting
 * only asks the page to stop; the entry stays in the map until the fetch has reported its end, so
 * a cancelled transfer is delivered by the same path as a finished one.
 */
#include "platform/web/BrowserTransport.h"

#include <emscripten.h>

#include <map>
#include <nlohmann/json.hpp>

namespace tk::platform {

// What waits on the C++ side while the page fetches: the control, asked whether the caller has
// given up, and the callback for the result.
struct BrowserTransport::Transfer {
    std::shared_ptr<TransferControl> control;
    Deliver deliver;
};

namespace {

// How a fetch ended, as the page's script reports it.
enum Failure { kNone = 0, kCancelled = 1, kTimedOut = 2, kNoConnection = 3, kTooLarge = 4 };

// One map for all transports, because zimbleFetchDone gets an id and no object.
std::map<int, std::unique_ptr<BrowserTransport::Transfer>>& transfers() {
    static std::map<int, std::unique_ptr<BrowserTransport::Transfer>> running;
    return running;
}

// clang-format off
EM_JS(void, startFetch,
      (int id, const char* requestJson, const char* body, int bodyLength, double maxBytes), {
          var request = JSON.parse(UTF8ToString(requestJson));
          var controller = new AbortController();
          var timedOut = false;
          var tooLarge = false;
          var timer = setTimeout(
              function() {
                  // The flag is set before the abort, since the rejection alone does not tell a
                  // timeout from a cancel. The timer runs until finish, so the limit covers
                  // reading the body too.
                  timedOut = true;
                  controller.abort();
              },
              request.timeout * 1000);
          var fetches = Module['zimbleFetches'] = Module['zimbleFetches'] || {};
          fetches[id] = controller;
          var init = {
              method : request.method,
              headers : request.headers,
              signal : controller.signal,
              redirect : 'follow',
              cache : 'no-store',
              credentials : 'omit'
          };
          if (bodyLength > 0)
              init.body = HEAPU8.slice(body, body + bodyLength);

          function finish(response, bytes, failure, message) {
              clearTimeout(timer);
              delete fetches[id];
              var headers = [];
              if (response)
                  response.headers.forEach(function(value, name) {
                      headers.push([ name, value ]);
                  });
              var meta = JSON.stringify({
                  status : response ? response.status : 0,
                  url : response ? response.url : "",
                  headers : headers,
                  failure : failure,
                  message : message
              });
              var metaLength = lengthBytesUTF8(meta) + 1;
              var metaPointer = _malloc(metaLength);
              stringToUTF8(meta, metaPointer, metaLength);
              var length = bytes ? bytes.length : 0;
              var data = length ? _malloc(length) : 0;
              // HEAPU8 is looked up after _malloc, which may grow the memory and replace the view.
              if (length)
                  HEAPU8.set(bytes, data);
              // Both buffers are only lent for this call and freed right after it, so the C++ side
              // must copy what it keeps.
              _zimbleFetchDone(id, metaPointer, data, length);
              _free(metaPointer);
              if (data)
                  _free(data);
          }

          fetch(request.url, init)
              .then(function(response) {
                  // Only the status and headers are wanted here, so cancelling the body spares the
                  // rest of the download.
                  if (!request.needsBody) {
                      if (response.body)
                          response.body.cancel();
                      finish(response, null, 0, "");
                      return;
                  }
                  // Read piece by piece, so a body over the limit stops at the limit.
                  var reader = response.body.getReader();
                  var parts = [];
                  var total = 0;
                  function next() {
                      return reader.read().then(function(step) {
                          if (step.done) {
                              var bytes = new Uint8Array(total);
                              var at = 0;
                              parts.forEach(function(part) {
                                  bytes.set(part, at);
                                  at += part.length;
                              });
                              finish(response, bytes, 0, "");
                              return;
                          }
                          total += step.value.length;
                          // A body of exactly maxBytes passes: with a limit of 10, pieces of 6 and
                          // 4 are kept, and one more byte aborts the fetch.
                          if (total > maxBytes) {
                              tooLarge = true;
                              controller.abort();
                              throw new Error('too large');
                          }
                          parts.push(step.value);
                          return next();
                      });
                  }
                  return next();
              })
              .catch(function(error) {
                  // The order matters: a timeout and a body over the limit abort the controller as
                  // well, so signal.aborted means a cancel only once those two are ruled out. The
                  // numbers are those of the Failure enum.
                  var failure = tooLarge ? 4 : timedOut ? 2 : controller.signal.aborted ? 1 : 3;
                  finish(null, null, failure, String(error && error.message || error));
              });
      });

EM_JS(void, abortFetch, (int id), {
    var fetches = Module['zimbleFetches'] || {};
    if (fetches[id])
        fetches[id].abort();
});
// clang-format on

URLSessionResult resultOf(const nlohmann::json& meta, std::string body) {
    URLSessionResult result;
    // Without a failure field the result is an error, so a report that could not be parsed never
    // passes for an empty success.
    int failure = meta.value("failure", int(kNoConnection));
    std::string message = meta.value("message", std::string());
    switch (failure) {
        case kNone: {
            URLResponse response;
            // Any status the server sends counts as a response: a 404 arrives here with its body,
            // not as an error.
            response.statusCode = meta.value("status", 0);
            // The address after redirects, which may differ from the one requested.
            response.url = URL::make(meta.value("url", std::string()));
            for (const auto& header : meta.value("headers", nlohmann::json::array()))
                if (header.is_array() && header.size() == 2 && header[0].is_string() &&
                    header[1].is_string())
                    response.headers.emplace_back(header[0], header[1]);
            result.data = std::move(body);
            result.response = std::move(response);
            break;
        }
        case kCancelled:
            result.error = URLError{URLErrorCode::Cancelled, "cancelled"};
            break;
        case kTimedOut:
            result.error = URLError{URLErrorCode::TimedOut, "the server did not answer in time"};
            break;
        case kTooLarge:
            result.error = URLError{URLErrorCode::ResponseTooLarge,
                                    "the response is larger than the session allows"};
            break;
        default:
            // The browser tells no more than this (a refused connection, a
            // missing host and a page that refuses this origin look the same).
            result.error = URLError{URLErrorCode::CannotConnect, message};
            break;
    }
    return result;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void zimbleFetchDone(int id, const char* metaJson, const char* data,
                                                     int length) {
    auto it = transfers().find(id);
    if (it == transfers().end())
        return;
    // The entry leaves the map before deliver runs, so deliver may start another transfer, and a
    // second report for the same id finds nothing and is dropped.
    std::unique_ptr<BrowserTransport::Transfer> transfer = std::move(it->second);
    transfers().erase(it);
    auto meta = nlohmann::json::parse(metaJson, nullptr, false);
    // The control is asked again here, because the caller may have given up after the page had its
    // answer; a complete response then still ends as cancelled.
    URLSessionResult result =
        transfer->control->abandoned()
            ? URLSessionResult{{}, {}, URLError{URLErrorCode::Cancelled, "cancelled"}}
            : resultOf(meta.is_object() ? meta : nlohmann::json::object(),
                       std::string(data ? data : "", size_t(length)));
    transfer->deliver(std::move(result));
}

BrowserTransport::BrowserTransport(size_t maxResponseBytes) : maxResponseBytes_(maxResponseBytes) {}

BrowserTransport::~BrowserTransport() {
    // abort() rejects the fetch's promise, whose handlers run only after this code has returned to
    // the page, so no entry is erased while the loop walks the map.
    for (auto& [id, transfer] : transfers())
        abortFetch(id);
}

void BrowserTransport::start(const URLRequest& request, std::shared_ptr<TransferControl> control,
                             Deliver deliver) {
    // Static like the map it indexes, so two transports never use the same id.
    static int nextId = 1;
    int id = nextId++;
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.headers)
        headers[name] = value;
    nlohmann::json description = {{"url", request.url.absoluteString()},
                                  {"method", request.httpMethod},
                                  {"headers", headers},
                                  {"timeout", request.timeoutInterval},
                                  {"needsBody", request.needsBody}};
    auto transfer = std::make_unique<Transfer>();
    transfer->control = std::move(control);
    transfer->deliver = std::move(deliver);
    // The entry has to be in place before the fetch starts, as the id is all that comes back.
    transfers()[id] = std::move(transfer);
    std::string text = description.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // startFetch parses the description and copies the body before it returns, so neither has to
    // outlive this call.
    startFetch(id, text.c_str(), request.httpBody.data(), int(request.httpBody.size()),
               double(maxResponseBytes_));
}

// Called after a control was abandoned: its fetch is aborted, and the entry goes when the page
// reports the end.
void BrowserTransport::wake() {
    for (auto& [id, transfer] : transfers())
        if (transfer->control->abandoned())
            abortFetch(id);
}

// The time allowed is not used; the result says whether any transport still has a transfer running
// at this moment.
bool BrowserTransport::waitUntilIdle(double) {
    // The page cannot wait: its fetches answer only once this returns.
    return transfers().empty();
}

}  // namespace tk::platform
