#pragma once

#include <initializer_list>
#include <string>

namespace tk {

// A library opened while the app runs, for a part it needs only now and then
// (desktop notifications): linked into the program, a library and all it
// needs are loaded, relocated and initialised at every launch, pages that a
// run which never uses them still holds. Once opened it stays for the
// program's life, as a linked library does (a library with threads or exit
// handlers of its own must not unload). It logs nothing itself, as it may be
// opened on any thread: error() says what went wrong.
class SharedLibrary {
  public:
    // Opens the first of the file names (sonames) the system has.
    explicit SharedLibrary(std::initializer_list<const char*> fileNames);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Points `function` at the function `name` of the library or of one it
    // needs; false when the library is not open or there is none. `Function`
    // is the pointer type of the function's declaration in the library's
    // header, decltype(&name).
    template <class Function>
    bool bind(Function& function, const char* name) {
        function = reinterpret_cast<Function>(address(name));
        return function != nullptr;
    }

    bool isOpen() const { return handle_ != nullptr; }
    // Why the library or the last function asked for is missing.
    const std::string& error() const { return error_; }

  private:
    void* address(const char* name);

    void* handle_ = nullptr;
    std::string fileName_;
    std::string error_;
};

}  // namespace tk
