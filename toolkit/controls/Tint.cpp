/*
 * Walks from a view up its superviews, asking each one it can cast to a tint holder; a view whose
 * tint is unset passes the question upward.
 */
#include "toolkit/controls/Tint.h"

#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/View.h"

namespace tk {

Color inheritedTintColor(const View& view) {
    for (const View* v = &view; v; v = v->superview()) {
        if (auto* holder = dynamic_cast<const TintColorProviding*>(v))
            if (auto tint = holder->tintColor())
                return *tint;
        if (auto* bar = dynamic_cast<const NavigationBar*>(v))
            if (auto tint = bar->tintColor())
                return *tint;
    }
    return kSystemBlue;
}

}  // namespace tk
