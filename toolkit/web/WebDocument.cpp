#include "toolkit/web/WebDocument.h"

// The toolkit's own engine is built where its layout library is.
#if __has_include(<litehtml/litehtml.h>)
#include "toolkit/web/LayoutEngineDocument.h"
#define TK_HAVE_LAYOUT_ENGINE 1
#endif

namespace tk {

std::shared_ptr<WebDocument> WebDocument::make([[maybe_unused]] std::string html,
                                               [[maybe_unused]] URL base,
                                               [[maybe_unused]] Callbacks callbacks) {
#ifdef TK_HAVE_LAYOUT_ENGINE
    return std::make_shared<LayoutEngineDocument>(std::move(html), std::move(base),
                                                  std::move(callbacks));
#else
    return nullptr;
#endif
}

}  // namespace tk
