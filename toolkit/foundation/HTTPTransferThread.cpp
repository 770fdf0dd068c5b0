/*
 * Runs HTTP transfers through libcurl's multi interface on one worker thread. start() configures
 * an easy handle on the caller's thread and queues it under mutex_; run() moves it into its own
 * map and drives it. A finished or abandoned transfer goes through finish(), which hands over the
 * result, and is then retired. The queue, running_ and stopping_ are shared under the mutex, while
 * the map of active transfers belongs to the worker alone. curl_multi_wakeup cuts the worker's
 * wait short when another thread has something for it.
 */
#include "toolkit/foundation/HTTPTransferThread.h"

#include <curl/curl.h>

#include <chrono>
#include <map>

namespace tk {

// All that one request needs until it is retired. libcurl's callbacks hold its raw address, so it
// lives on the heap and only its unique_ptr moves from the queue to the map.
struct HTTPTransferThread::Transfer {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::shared_ptr<TransferControl> control;
    Deliver deliver;
    size_t maxBytes = 0;
    bool needsBody = true;
    bool tooLarge = false;
    // The final answer's body began and was not wanted.
    bool bodySkipped = false;
    std::string body;
    URLResponse response;

    ~Transfer() {
        if (easy)
            curl_easy_cleanup(easy);
        // Freed after the easy handle, which refers to the list without copying it.
        curl_slist_free_all(headerList);
    }
};

namespace {

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<HTTPTransferThread::Transfer*>(user);
    size_t bytes = size * count;
    // Returning 0 ends the transfer with a write error as soon as the unwanted body begins;
    // finish() turns that error back into success, since status and headers are already in.
    if (!transfer.needsBody) {
        transfer.bodySkipped = true;
        return 0;
    }
    // The limit is tested before appending: with maxBytes 10 and 8 bytes held, a chunk of 2 is
    // taken and a chunk of 3 stops the transfer.
    if (transfer.body.size() + bytes > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// Collects the headers of the last answer: a redirect's headers are dropped when the
// next status line comes.
size_t writeHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<HTTPTransferThread::Transfer*>(user);
    size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        transfer.response.headers.clear();
    } else if (size_t colon = line.find(':'); colon != std::string::npos) {
        // "Content-Type: text/html" has its colon at 12 and its value from 14. A field with
        // nothing but blanks after the colon is kept with an empty value, and the blank line that
        // ends the headers has no colon and is passed over.
        size_t valueStart = line.find_first_not_of(" \t", colon + 1);
        transfer.response.headers.emplace_back(
            line.substr(0, colon), valueStart == std::string::npos ? "" : line.substr(valueStart));
    }
    return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<HTTPTransferThread::Transfer*>(user);
    // A nonzero return makes libcurl abort the transfer, which arrives in finish() as
    // CURLE_ABORTED_BY_CALLBACK.
    return transfer.control->abandoned() ? 1 : 0;
}

URLError errorFor(int code, const HTTPTransferThread::Transfer& transfer) {
    // Tested first because a stop made by writeBody comes back as a plain write error, which the
    // switch would report as a network failure.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return {URLErrorCode::ResponseTooLarge, "the response is larger than the session allows"};
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {URLErrorCode::UnsupportedURL, curl_easy_strerror(CURLcode(code))};
        case CURLE_TOO_MANY_REDIRECTS:
            return {URLErrorCode::TooManyRedirects, curl_easy_strerror(CURLcode(code))};
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
            return {URLErrorCode::CannotConnect, curl_easy_strerror(CURLcode(code))};
        case CURLE_OPERATION_TIMEDOUT:
            return {URLErrorCode::TimedOut, curl_easy_strerror(CURLcode(code))};
        case CURLE_ABORTED_BY_CALLBACK:
            return {URLErrorCode::Cancelled, "cancelled"};
        default:
            return {URLErrorCode::NetworkFailure, curl_easy_strerror(CURLcode(code))};
    }
}

}  // namespace

HTTPTransferThread::HTTPTransferThread(size_t maxResponseBytes)
    : maxResponseBytes_(maxResponseBytes) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    // Started last, since run() uses multi_ at once.
    thread_ = std::thread([this] { run(); });
}

HTTPTransferThread::~HTTPTransferThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    // The worker must have left its loop before the multi handle it uses is cleaned up.
    thread_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HTTPTransferThread::start(const URLRequest& request, std::shared_ptr<TransferControl> control,
                               Deliver deliver) {
    auto transfer = std::make_unique<Transfer>();
    transfer->control = std::move(control);
    transfer->deliver = std::move(deliver);
    transfer->maxBytes = maxResponseBytes_;
    transfer->needsBody = request.needsBody;
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.withoutFragment().c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Only the web's own schemes, for the first address and every redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // This refuses a body whose announced length is over the limit; writeBody catches one that
    // announces no length. Neither matters when the body is not wanted.
    if (request.needsBody)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxResponseBytes_));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, writeHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (request.httpMethod == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.httpMethod != "GET" || !request.httpBody.empty()) {
        // The size goes in before the body, because COPYPOSTFIELDS copies that many bytes at the
        // moment it is set. Zero bytes in the body survive, and the request need not outlive this
        // call.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.httpBody.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.httpBody.c_str());
        // Setting post fields makes the request a POST, so other methods, a GET with a body among
        // them, have their name put back here.
        if (request.httpMethod != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.httpMethod.c_str());
        // A redirected body goes on to the new address as it was sent: libcurl would
        // otherwise turn a POST into a bodiless GET on 301, 302 and 303, and the answer
        // to that GET would pass for the POST's.
        curl_easy_setopt(easy, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
    }
    for (const auto& [field, value] : request.headers)
        transfer->headerList =
            curl_slist_append(transfer->headerList, (field + ": " + value).c_str());
    // libcurl adds "Expect: 100-continue" to larger posts; servers rarely want it.
    transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(std::move(transfer));
        // Counted under the same lock as the push, so waitUntilIdle() cannot see zero while a
        // transfer is queued.
        ++running_;
    }
    // curl_multi_wakeup may be called from a thread other than the one driving the multi handle,
    // which is why the handle itself is added in run() and not here.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HTTPTransferThread::wake() {
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

bool HTTPTransferThread::waitUntilIdle(double seconds) {
    std::unique_lock lock(mutex_);
    // Returns false when the time runs out first. The count drops only after finish() returns, so
    // idle also means that each result has been delivered.
    return idle_.wait_for(lock, std::chrono::duration<double>(seconds),
                          [this] { return running_ == 0; });
}

void HTTPTransferThread::finish(Transfer& transfer, int curlCode) {
    URLSessionResult result;
    // Only a stop that writeBody made for an unwanted body counts as success; other write errors
    // stay errors.
    if (curlCode == CURLE_WRITE_ERROR && transfer.bodySkipped)
        curlCode = CURLE_OK;
    if (curlCode == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        char* effective = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &effective);
        transfer.response.statusCode = int(status);
        if (effective)
            transfer.response.url = URL::make(effective);
        result.response = std::move(transfer.response);
        result.data = std::move(transfer.body);
    } else {
        result.error = errorFor(curlCode, transfer);
    }
    // Cancellation wins even over a transfer that completed, so an abandoned request does not
    // deliver a late response.
    if (transfer.control->abandoned())
        result = {{}, {}, URLError{URLErrorCode::Cancelled, "cancelled"}};
    // mutex_ is not held here, so the callback can call start() without deadlock. It runs on the
    // worker, and the other transfers wait until it returns.
    transfer.deliver(std::move(result));
}

void HTTPTransferThread::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    auto retire = [&](CURL* easy) {
        // The handle leaves the multi handle before the erase destroys its Transfer and cleans it
        // up. Call this after finish(), which still needs the Transfer.
        curl_multi_remove_handle(multi, easy);
        active.erase(easy);
        std::lock_guard lock(mutex_);
        --running_;
        if (running_ == 0)
            idle_.notify_all();
    };
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
            for (auto& transfer : incoming_) {
                curl_multi_add_handle(multi, transfer->easy);
                active.emplace(transfer->easy, std::move(transfer));
            }
            incoming_.clear();
        }
        // Gathered first, because retire() erases from the map that this loop walks.
        std::vector<CURL*> cancelled;
        for (auto& [easy, transfer] : active)
            if (transfer->control->abandoned())
                cancelled.push_back(easy);
        for (CURL* easy : cancelled) {
            finish(*active[easy], CURLE_ABORTED_BY_CALLBACK);
            retire(easy);
        }

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // Handle and code are copied out now, as the message is no longer valid once retire()
            // removes the handle.
            CURL* easy = message->easy_handle;
            int code = message->data.result;
            if (auto found = active.find(easy); found != active.end())
                finish(*found->second, code);
            retire(easy);
        }
        // Sleeps until there is socket activity, a wakeup or a libcurl timer, for at most a
        // second; then the queue and cancellations are looked at again.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers still active when stopping are dropped without a call to deliver.
    for (auto& [easy, transfer] : active)
        curl_multi_remove_handle(multi, easy);
    active.clear();
}

}  // namespace tk
