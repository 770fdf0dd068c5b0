/*
 * Serves canned answers over real loopback sockets, so that code which fetches can be tested
 * without a network. One thread accepts connections and gives each its own thread, which reads a
 * single request, records it, looks up the route for its path, waits out the route's delay and
 * replies. The mutex guards the routes and the recorded requests, which the test's thread shares
 * with those threads. Shutdown rests on an atomic flag, checked in each loop, and on a pipe that
 * wakes threads out of poll(); descriptors are closed only once the threads are joined.
 */
#include "support/LocalHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace zimble::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the socket to be readable, for the stop pipe, or for `ms`; true when the
// socket can be read.
bool waitReadable(int fd, int wakeFd, int ms) {
    // poll() skips a negative descriptor, so if the pipe could not be made the wait still works
    // and a stop is noticed at the next timeout.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, ms) <= 0)
        return false;
    // A pending stop wins over pending data. POLLHUP counts as readable so that the caller's
    // recv() runs and sees that the client has gone.
    return (fds[0].revents & (POLLIN | POLLHUP)) != 0 && (fds[1].revents & POLLIN) == 0;
}

void sendAll(int fd, const std::string& data) {
    // send() may take only part of the data, so the loop goes on from the first unsent byte.
    // MSG_NOSIGNAL turns a client that hung up into an error return here, instead of a SIGPIPE
    // that would end the whole test program.
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

std::string LocalHTTPServer::Request::header(const std::string& name) const {
    // Field names compare without regard to case, as HTTP asks; of repeated fields the first wins,
    // and a missing one gives "".
    for (const auto& [field, value] : headers)
        if (strcasecmp(field.c_str(), name.c_str()) == 0)
            return value;
    return "";
}

LocalHTTPServer::LocalHTTPServer(double lifetime) : lifetime_(lifetime) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so servers in parallel test runs do not collide;
    // getsockname() below reads back which it was.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (::pipe(wakePipe_) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
    // Started last, because serve() uses the listener and the pipe at once. The socket already
    // listens by now, so a client may connect as soon as the constructor returns.
    thread_ = std::thread([this] { serve(); });
}

LocalHTTPServer::~LocalHTTPServer() {
    stop();
}

void LocalHTTPServer::route(const std::string& path, Route route) {
    // Connection threads look routes up under the same lock, which is what lets a test change them
    // while the server runs.
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

void LocalHTTPServer::page(const std::string& path, const std::string& html) {
    route(path, Route{200, {{"Content-Type", "text/html; charset=utf-8"}}, html});
}

void LocalHTTPServer::redirect(const std::string& path, const std::string& location, int status) {
    route(path, Route{status, {{"Location", location}}, ""});
}

void LocalHTTPServer::slow(const std::string& path, double delay, const std::string& html) {
    route(path, Route{200, {{"Content-Type", "text/html; charset=utf-8"}}, html, delay, false});
}

void LocalHTTPServer::silent(const std::string& path) {
    route(path, Route{200, {}, "", 0, true});
}

std::string LocalHTTPServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<LocalHTTPServer::Request> LocalHTTPServer::requests() const {
    // Returns a copy made under the lock, so the caller can walk it while further requests arrive.
    std::lock_guard lock(mutex_);
    return requests_;
}

void LocalHTTPServer::stop() {
    // Kept apart from stopping_, which serve() also sets when the lifetime runs out: the threads
    // must still be joined and the descriptors closed after that.
    if (stopped_)
        return;
    stopped_ = true;
    stopping_ = true;
    // The byte is never read back, so the pipe stays readable and wakes every waiting thread, not
    // just one.
    if (wakePipe_[1] >= 0) {
        char byte = 1;
        (void)!::write(wakePipe_[1], &byte, 1);
    }
    // The accepting thread is joined first: it alone adds to connections_, so the loop below walks
    // a list that no longer grows.
    if (thread_.joinable())
        thread_.join();
    for (auto& connection : connections_)
        connection.join();
    ::close(listener_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

void LocalHTTPServer::serve() {
    auto deadline = Clock::now() + std::chrono::duration<double>(lifetime_);
    while (!stopping_ && Clock::now() < deadline) {
        // The wait is cut at 100 ms so that the deadline is checked even when nobody connects.
        if (!waitReadable(listener_, wakePipe_[0], 100))
            continue;
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        // A thread for each client keeps a slow or silent route from holding up the others.
        connections_.emplace_back([this, client] {
            answer(client);
            ::close(client);
        });
    }
    // Running out of time ends the open connections too, including silent ones, which would
    // otherwise wait until stop().
    stopping_ = true;
}

void LocalHTTPServer::answer(int client) {
    // One request a connection: read the head, then the body its length names.
    std::string received;
    size_t headEnd = std::string::npos;
    size_t bodyLength = 0;
    size_t index = 0;
    char buffer[65536];
    while (!stopping_) {
        // Tested before waiting, since head and body may come in one piece and no more data would
        // follow. With the head ending at 50 and a length of 5, the request is whole at 50 + 4 + 5
        // = 59 bytes.
        if (headEnd != std::string::npos && received.size() >= headEnd + 4 + bodyLength)
            break;
        if (!waitReadable(client, wakePipe_[0], 100))
            continue;
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        // The client left early; if its head was already recorded, the entry stays in the list
        // with no body.
        if (n <= 0)
            return;
        received.append(buffer, size_t(n));
        if (headEnd == std::string::npos &&
            (headEnd = received.find("\r\n\r\n")) != std::string::npos) {
            size_t at = received.find("\r\n");
            Request request;
            std::string line = received.substr(0, at);
            request.method = line.substr(0, line.find(' '));
            // In "GET /a?x=1 HTTP/1.1" the first space is at 3, so the path starts at 4 and runs 6
            // characters to the space at 10.
            size_t pathStart = line.find(' ') + 1;
            request.path = line.substr(pathStart, line.find(' ', pathStart) - pathStart);
            // `at` stands on the line break before each field. The last field's own break is where
            // the blank line's sequence begins, so the loop ends when `at` reaches headEnd.
            while (at < headEnd) {
                size_t next = received.find("\r\n", at + 2);
                std::string field = received.substr(at + 2, next - at - 2);
                if (size_t colon = field.find(':'); colon != std::string::npos) {
                    size_t value = field.find_first_not_of(' ', colon + 1);
                    request.headers.emplace_back(field.substr(0, colon), value == std::string::npos
                                                                             ? ""
                                                                             : field.substr(value));
                }
                at = next;
            }
            std::string length = request.header("Content-Length");
            bodyLength = length.empty() ? 0 : std::stoul(length);
            std::lock_guard lock(mutex_);
            // An index, not a reference: other connections append to the vector and may move its
            // elements.
            index = requests_.size();
            requests_.push_back(std::move(request));
        }
    }
    if (stopping_ || headEnd == std::string::npos)
        return;
    // Copied out under the lock, so the delay below neither blocks other connections nor depends
    // on a route that a test replaces meanwhile.
    Route route;
    {
        std::lock_guard lock(mutex_);
        requests_[index].body = received.substr(headEnd + 4, bodyLength);
        std::string path = requests_[index].path;
        // "/a?x=1" is looked up as "/a"; without a query find() gives npos and the path stays
        // whole.
        path = path.substr(0, path.find('?'));
        auto found = routes_.find(path);
        if (found == routes_.end())
            route = Route{404, {{"Content-Type", "text/html"}}, "<h1>Not Found</h1>"};
        else
            route = found->second;
        requests_[index].status = route.status;
    }
    auto until = Clock::now() + std::chrono::duration<double>(route.delay);
    // Passing the pipe as both descriptors makes this a 20 ms sleep that a stop cuts short; its
    // result is of no use.
    while (!stopping_ && (route.silent || Clock::now() < until))
        waitReadable(wakePipe_[0], wakePipe_[0], 20);
    if (stopping_)
        return;
    // The length is counted from the body, so routes need not name it.
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + reason(route.status) +
                       "\r\nContent-Length: " + std::to_string(route.body.size()) +
                       "\r\nConnection: close\r\n";
    for (const auto& [field, value] : route.headers)
        head += field + ": " + value + "\r\n";
    sendAll(client, head + "\r\n" + route.body);
}

}  // namespace zimble::testing
