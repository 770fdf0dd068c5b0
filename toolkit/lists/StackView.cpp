/*
 * Places a list of views in a single row or column. Setters and insertions record state and ask
 * for layout; layoutSubviews then works the frames out afresh from bounds, axis, spacing and
 * alignment. Its first pass settles sizes along the axis from the constraints and content sizes
 * the shared LayoutEngine reports, and its second settles size and position across the axis and
 * applies the frames.
 */
#include "toolkit/lists/StackView.h"

#include <algorithm>

#include "toolkit/lists/LayoutEngine.h"

namespace tk {

StackView::StackView() = default;

StackView::StackView(const Rect& frame) : View(frame) {}

StackView::StackView(std::vector<std::shared_ptr<View>> arrangedSubviews) {
    for (auto& v : arrangedSubviews)
        addArrangedSubview(std::move(v));
}

// The engine is shared and the views may outlive the stack, so the mark made at insertion is taken
// back here.
StackView::~StackView() {
    for (auto& v : arranged_)
        LayoutEngine::shared().setPositionedByContainer(*v, false);
}

void StackView::setAxis(LayoutConstraintAxis axis) {
    axis_ = axis;
    setNeedsLayout();
}

void StackView::setSpacing(double spacing) {
    spacing_ = spacing;
    setNeedsLayout();
}

void StackView::setAlignment(StackViewAlignment alignment) {
    alignment_ = alignment;
    setNeedsLayout();
}

void StackView::addArrangedSubview(std::shared_ptr<View> view) {
    insertArrangedSubview(std::move(view), arranged_.size());
}

void StackView::insertArrangedSubview(std::shared_ptr<View> view, size_t index) {
    if (!view)
        return;
    // Erasing first turns a repeated insertion into a move. The index is clamped afterwards
    // because the list may just have shrunk: moving the first of three views to index 3 leaves
    // two, so it goes in at 2, the end.
    std::erase(arranged_, view);
    index = std::min(index, arranged_.size());
    arranged_.insert(arranged_.begin() + static_cast<long>(index), view);
    LayoutEngine::shared().setPositionedByContainer(*view, true);
    if (view->superview() != this)
        addSubview(view);
    setNeedsLayout();
}

void StackView::layoutSubviews() {
    const bool horizontal = axis_ == LayoutConstraintAxis::Horizontal;
    const auto& engine = LayoutEngine::shared();
    const LayoutAttribute along = horizontal ? LayoutAttribute::Width : LayoutAttribute::Height;
    const LayoutAttribute across = horizontal ? LayoutAttribute::Height : LayoutAttribute::Width;
    const Size size = bounds().size;
    const double length = horizontal ? size.width : size.height;
    const double thickness = horizontal ? size.height : size.width;

    std::vector<View*> shown;
    for (auto& v : arranged_)
        if (!v->isHidden() && v->superview() == this)
            shown.push_back(v.get());
    // Also keeps shown.size() - 1 below from wrapping round, since the size is unsigned.
    if (shown.empty())
        return;

    // Sizes along the axis: fixed ones first, then the rest share the room.
    std::vector<double> sizes(shown.size(), -1);
    // A size of -1 means undecided; wanted marks sizes that came from content, which may still be
    // adjusted, unlike those set by a constraint.
    std::vector<bool> wanted(shown.size(), false);
    double used = spacing_ * static_cast<double>(shown.size() - 1);
    size_t flexible = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (auto fixed = engine.constrainedDimension(*shown[i], along)) {
            sizes[i] = *fixed;
        } else if (auto intrinsic = engine.intrinsicSize(*shown[i])) {
            double d = horizontal ? intrinsic->width : intrinsic->height;
            if (d >= 0) {
                sizes[i] = d;
                wanted[i] = true;
            }
        }
        if (sizes[i] < 0)
            ++flexible;
        else
            used += sizes[i];
    }
    // With length 300, spacing 10 and content sizes 60, 80 and 50, used is 210 and spare 90, so
    // the last view grows to 140. If constraints fix every size, nothing absorbs the difference.
    double spare = length - used;
    if (flexible > 0) {
        for (auto& s : sizes)
            if (s < 0)
                s = std::max(0.0, spare / static_cast<double>(flexible));
    } else {
        // With no view free to stretch, the last one sized by its content
        // takes up (or gives back) the difference.
        for (size_t i = shown.size(); i-- > 0;)
            if (wanted[i]) {
                sizes[i] = std::max(0.0, sizes[i] + spare);
                break;
            }
    }

    double at = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        View* v = shown[i];
        // A constrained size is centred whatever the alignment: 20 in a thickness of 44 gives an
        // offset of 12.
        std::optional<double> fixedAcross = engine.constrainedDimension(*v, across);
        double cross = thickness;
        if (fixedAcross) {
            cross = *fixedAcross;
        } else if (alignment_ != StackViewAlignment::Fill) {
            auto intrinsic = engine.intrinsicSize(*v);
            double d = intrinsic ? (horizontal ? intrinsic->height : intrinsic->width) : -1;
            // Without a content size the view keeps its present extent across the axis.
            cross = d >= 0 ? d : (horizontal ? v->bounds().height() : v->bounds().width());
        }
        double offset = 0;
        if (fixedAcross || alignment_ == StackViewAlignment::Center)
            offset = (thickness - cross) / 2;
        else if (alignment_ == StackViewAlignment::Trailing)
            offset = thickness - cross;
        Rect f = horizontal ? Rect{at, offset, sizes[i], cross} : Rect{offset, at, cross, sizes[i]};
        v->setFrame(f);
        at += sizes[i] + spacing_;
    }
}

}  // namespace tk
