/*
 * Asks each eligible subview in turn, with the point converted to its coordinates, and stops at
 * the first yes.
 */
#include "app/QGPassThroughView.h"

bool QGPassThroughView::pointInside(tk::Point p, const tk::Event* event) const {
    for (const auto& child : subviews()) {
        if (child->isHidden() || child->alpha() <= 0 || !child->isUserInteractionEnabled())
            continue;
        if (child->pointInside(convertPointToView(p, child.get()), event))
            return true;
    }
    return false;
}
