#include "toolkit/ui/Compositor.h"

#include <algorithm>

#include "toolkit/ui/Layer.h"
#include "toolkit/ui/View.h"

namespace tk {

namespace {
constexpr double kMaximumCurveErrorInPixels = 0.3;

bool visible(const Color& c) {
    return c.hasRGB() && c.alpha() > 0;
}

// Custom drawing is recorded once and stretched to the current size after.
void replay(const DisplayList& list, const Rect& bounds, render::DrawList& out) {
    const Size& was = list.recordedSize;
    bool stretch = was.width > 0 && was.height > 0 && !(was == bounds.size);
    if (stretch) {
        out.pushTransform(AffineTransform::makeTranslation(-bounds.x(), -bounds.y())
                              .concat(AffineTransform::makeScale(bounds.width() / was.width,
                                                                 bounds.height() / was.height))
                              .concat(AffineTransform::makeTranslation(bounds.x(), bounds.y())));
    }
    list.replay(out);
    if (stretch)
        out.popTransform();
}
}  // namespace

double Compositor::flatnessForScale(double pixelsPerPoint) {
    return kMaximumCurveErrorInPixels / std::max(pixelsPerPoint, 0.01);
}

void Compositor::compose(const Layer& root, render::DrawList& out) {
    composeLayer(root, out);
}

void Compositor::composeLayer(const Layer& layer, render::DrawList& out) {
    if (layer.hidden_)
        return;
    const LayerValues& p = layer.presentation();
    if (p.opacity <= 0.001)
        return;
    const Rect& r = p.bounds;
    out.pushTransform(AffineTransform::makeTranslation(-r.x() - layer.anchorPoint_.x * r.width(),
                                                       -r.y() - layer.anchorPoint_.y * r.height())
                          .concat(p.transform)
                          .concat(AffineTransform::makeTranslation(p.position.x, p.position.y)));
    const bool faded = p.opacity < 0.999;
    if (faded)
        out.pushAlpha(p.opacity);

    const unsigned corners = layer.maskedCorners_;
    const double radius = std::clamp(p.cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
    const auto* shape =
        layer.kind_ == Layer::Kind::Shape ? static_cast<const ShapeLayer*>(&layer) : nullptr;
    const auto* gradient =
        layer.kind_ == Layer::Kind::Gradient ? static_cast<const GradientLayer*>(&layer) : nullptr;
    const bool hasBackground = visible(p.backgroundColor);

    if (p.shadowOpacity > 0 && visible(p.shadowColor)) {
        Color c = p.shadowColor.withAlpha(p.shadowColor.alpha() * std::min(p.shadowOpacity, 1.0));
        Point offset{p.shadowOffset.width, p.shadowOffset.height};
        if (shape && !shape->path().isEmpty()) {
            out.drawShadow(shape->path(), c, offset, p.shadowRadius);
        } else if (hasBackground || gradient || layer.contents_) {
            out.drawShadow(r, radius, corners, false, c, offset, p.shadowRadius);
        } else {
            // A layer drawn only by its shape sublayers casts their shadow.
            for (auto& sub : layer.sublayers_) {
                if (sub->kind_ != Layer::Kind::Shape || sub->hidden_)
                    continue;
                const auto& path = static_cast<const ShapeLayer&>(*sub).path();
                if (path.isEmpty())
                    continue;
                const LayerValues& sp = sub->presentation();
                AffineTransform t =
                    AffineTransform::makeTranslation(
                        -sp.bounds.x() - sub->anchorPoint_.x * sp.bounds.width(),
                        -sp.bounds.y() - sub->anchorPoint_.y * sp.bounds.height())
                        .concat(sp.transform)
                        .concat(AffineTransform::makeTranslation(sp.position.x, sp.position.y));
                out.drawShadow(path.applying(t), c, offset, p.shadowRadius);
                break;
            }
        }
    }

    if (hasBackground) {
        if (radius > 0)
            out.fillRoundedRect(r, radius, corners, p.backgroundColor);
        else
            out.fillRect(r, p.backgroundColor);
    }
    if (gradient && !gradient->colors().empty())
        out.fillLinearGradient(r, radius, corners, gradient->stops(), gradient->startPoint(),
                               gradient->endPoint());
    if (shape && !shape->path().isEmpty()) {
        if (visible(shape->fillColor()))
            out.fillPath(shape->path(), shape->fillColor());
        if (visible(shape->strokeColor()) && shape->lineWidth() > 0)
            out.strokePath(shape->path(), shape->lineWidth(), shape->strokeColor());
    }

    if (layer.masksToBounds_)
        out.pushClip(r, radius, corners);
    if (layer.contents_)
        out.drawBitmap(layer.contents_, r);
    if (View* view = layer.view_) {
        auto& mutableLayer = const_cast<Layer&>(layer);
        if (layer.needsDisplay_) {
            mutableLayer.needsDisplay_ = false;
            mutableLayer.content_.clear();
            mutableLayer.content_.recordedSize = layer.model_.bounds.size;
            GraphicsContext context(mutableLayer.content_, layer.model_.bounds, out.scale());
            view->drawRect(context, layer.model_.bounds);
        }
        if (!layer.content_.empty())
            replay(layer.content_, r, out);
    }
    for (const auto& sub : layer.sublayers_)
        composeLayer(*sub, out);
    if (layer.masksToBounds_)
        out.popClip();

    if (p.borderWidth > 0 && visible(p.borderColor))
        out.strokeRoundedRectInside(r, radius, corners, p.borderWidth, p.borderColor);

    if (faded)
        out.popAlpha();
    out.popTransform();
}

}  // namespace tk
