/*
 * Chooses the transport that carries requests: an installed factory comes first, then the libcurl
 * worker where its header was found at build time.
 */
#include "toolkit/foundation/HTTPTransport.h"

#include "toolkit/foundation/ResetForTesting.h"

// The toolkit's own transport is built where libcurl is.
#if __has_include(<curl/curl.h>)
#include "toolkit/foundation/HTTPTransferThread.h"
#define TK_HAVE_CURL 1
#endif

namespace tk {

namespace {

HTTPTransport::Factory& factory() {
    static HTTPTransport::Factory installed;
    [[maybe_unused]] static bool resets = addResetForTesting([] { installed = nullptr; });
    return installed;
}

}  // namespace

std::unique_ptr<HTTPTransport> HTTPTransport::make(size_t maxResponseBytes) {
    if (factory())
        return factory()(maxResponseBytes);
#ifdef TK_HAVE_CURL
    return std::make_unique<HTTPTransferThread>(maxResponseBytes);
#else
    // Without libcurl or a factory there is no transport, so callers must be ready for null.
    return nullptr;
#endif
}

void HTTPTransport::setFactory(Factory installed) {
    // Affects only transports made from now on; an empty factory brings back the built-in choice.
    factory() = std::move(installed);
}

}  // namespace tk
