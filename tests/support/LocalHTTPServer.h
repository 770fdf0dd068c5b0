#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zimble::testing {

// A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port, for tests of everything
// that fetches. Routes answer by path (the query ignored); an unknown path is a 404.
// It stops when the test stops it or destroys it, and by itself after `lifetime`
// seconds of real time, so a forgotten server never outlives its test by much.
class LocalHTTPServer {
  public:
    struct Route {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Real seconds to wait before answering.
        double delay = 0;
        // Accepts and reads the request, then never answers.
        bool silent = false;
    };
    struct Request {
        std::string method;
        std::string path;  // with its query
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // The status it was answered with; 0 while unanswered, or when the
        // client left before its body was whole.
        int status = 0;
        std::string header(const std::string& name) const;
    };

    explicit LocalHTTPServer(double lifetime = 30);
    ~LocalHTTPServer();
    LocalHTTPServer(const LocalHTTPServer&) = delete;
    LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

    // Routes may be set or changed while the server runs.
    void route(const std::string& path, Route route);
    void page(const std::string& path, const std::string& html);
    void redirect(const std::string& path, const std::string& location, int status = 302);
    // Answers a page after `delay` seconds of real time.
    void slow(const std::string& path, double delay, const std::string& html);
    // Reads the request and never answers.
    void silent(const std::string& path);

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by the path.
    std::string url(const std::string& path) const;
    // Every request received so far, in order.
    std::vector<Request> requests() const;
    void stop();

  private:
    void serve();
    void answer(int client);

    int listener_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    double lifetime_;
    std::atomic<bool> stopping_{false};
    bool stopped_ = false;
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<Request> requests_;
    std::vector<std::thread> connections_;
    std::thread thread_;
};

}  // namespace zimble::testing
