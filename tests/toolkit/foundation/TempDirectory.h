#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
class TempDirectory {
  public:
    TempDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zimble-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer; on failure path_ is
        // empty and the destructor removes nothing.
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDirectory() {
        // With an error_code, a file system failure is reported there rather than thrown out of
        // the destructor.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still used it.
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const {
        return (std::filesystem::path(path_) / relative).string();
    }
    void write(const std::string& relative, const std::string& text) const {
        auto p = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // A file that can't be opened reads as an empty string.
    std::string read(const std::string& relative) const {
        std::ifstream in(file(relative), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    std::string path_;
};

// What can be found where the app expects one of its files, besides the file
// itself: each must be refused at once, without blocking or reading for ever.
struct OddFile {
    const char* name;
    void (*place)(const std::string& path);
};

inline const std::vector<OddFile>& oddFiles() {
    static const std::vector<OddFile> kinds = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directories(p); }},
        {"a FIFO without a writer", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }},
        {"a link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a link to /dev/urandom",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/urandom", p); }},
        {"a file over 4 MB",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary) << "[" << std::string(4 << 20, ' ') << "]";
         }},
    };
    return kinds;
}
