#include "toolkit/foundation/SharedLibrary.h"

#include <dlfcn.h>

namespace tk {

SharedLibrary::SharedLibrary(std::initializer_list<const char*> fileNames) {
    for (const char* name : fileNames) {
        // Its symbols stay its own (RTLD_LOCAL); bound at once (RTLD_NOW) so
        // a missing one shows here, not in the middle of a call.
        handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle_) {
            fileName_ = name;
            error_.clear();
            return;
        }
        const char* error = dlerror();
        error_ += std::string(error_.empty() ? "" : "; ") + (error ? error : name);
    }
    if (error_.empty())
        error_ = "no library named";
}

void* SharedLibrary::address(const char* name) {
    if (!handle_)
        return nullptr;
    void* found = dlsym(handle_, name);
    if (!found)
        error_ = fileName_ + " has no " + name;
    return found;
}

}  // namespace tk
