/*
 * Hands URLs to the desktop through SDL, and runs xdg-mime to learn whether a scheme has a default
 * program. That query blocks the caller until the child process ends. A pipe or spawn that fails
 * gives an empty answer, which counts as no handler.
 */
#include "platform/sdl/DesktopSystemServices.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <string>

#include "toolkit/foundation/Log.h"

extern char** environ;

namespace tk::platform {

namespace {

bool isSchemeName(const std::string& scheme) {
    // The cast matters: isalpha is undefined for negative char values.
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0])))
        return false;
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// The first line `xdg-mime query default x-scheme-handler/SCHEME` prints,
// run without a shell so that nothing in the scheme is interpreted.
std::string defaultHandler(const std::string& scheme) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string mime = "x-scheme-handler/" + scheme;
    std::array<char*, 5> argv = {const_cast<char*>("xdg-mime"), const_cast<char*>("query"),
                                 const_cast<char*>("default"), mime.data(), nullptr};
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, "xdg-mime", &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed next, before reading: while it stays open, read never
    // reports the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string answer;
    if (failed == 0) {
        char buffer[256];
        ssize_t n = 0;
        // The size is tested before each append, so the answer holds at most 4095 + 256 = 4351
        // bytes.
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 && answer.size() < 4096)
            answer.append(buffer, static_cast<size_t>(n));
        // Waiting reaps the child, so no zombie is left; its exit status is not used.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(out[0]);
    // Without a newline, end is npos and substr keeps the whole answer.
    auto end = answer.find('\n');
    return answer.substr(0, end);
}

}  // namespace

bool DesktopSystemServices::openURL(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0)
        return true;
    log(std::string("Window: the desktop did not open the URL: ") + SDL_GetError());
    return false;
}

bool DesktopSystemServices::hasHandlerForScheme(const std::string& scheme) {
    // A malformed scheme is refused before any process is started.
    return isSchemeName(scheme) && !defaultHandler(scheme).empty();
}

}  // namespace tk::platform
