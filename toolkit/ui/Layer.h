#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/render/Bitmap.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Path.h"
#include "toolkit/ui/Animation.h"
#include "toolkit/ui/GraphicsContext.h"

namespace tk {

class View;

// Every animatable value of a layer, as one record: the model holds what was
// set, the presentation what is shown at this moment.
struct LayerValues {
    Point position;
    Rect bounds;
    AffineTransform transform;
    double opacity = 1;
    Color backgroundColor = Color::clear();
    double cornerRadius = 0;
    double borderWidth = 0;
    Color borderColor = Color::black();
    Color shadowColor = Color::black();
    double shadowOpacity = 0;
    double shadowRadius = 3;
    Size shadowOffset{0, -3};

    AnimatableValue get(LayerProperty property) const;
    void set(LayerProperty property, const AnimatableValue& value);
};

// A rectangle in its superlayer, drawn by the compositor: background,
// rounded corners, border, shadow, content, then its sublayers in order.
// Setting an animatable property inside a view-animation call animates it;
// elsewhere it changes at once. Main thread only.
class Layer : public std::enable_shared_from_this<Layer> {
  public:
    enum class Kind { Plain, Shape, Gradient };

    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    Kind kind() const { return kind_; }

    // --- geometry (model values) ---
    Rect bounds() const { return model_.bounds; }
    void setBounds(const Rect& bounds);
    Point position() const { return model_.position; }
    void setPosition(Point position);
    // In unit space of the bounds: the point that sits at `position` and
    // about which the transform applies. The centre by default.
    Point anchorPoint() const { return anchorPoint_; }
    // The bounding box of the bounds in the superlayer, after the transform.
    Rect frame() const;
    void setFrame(const Rect& frame);
    const AffineTransform& affineTransform() const { return model_.transform; }
    void setAffineTransform(const AffineTransform& t);

    // --- appearance ---
    double opacity() const { return model_.opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden, noteChange(); }
    Color backgroundColor() const { return model_.backgroundColor; }
    void setBackgroundColor(const Color& c);
    double cornerRadius() const { return model_.cornerRadius; }
    void setCornerRadius(double r);
    // Which corners cornerRadius rounds (render::Corner bits).
    unsigned maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(unsigned corners) { maskedCorners_ = corners, noteChange(); }
    double borderWidth() const { return model_.borderWidth; }
    void setBorderWidth(double w);
    Color borderColor() const { return model_.borderColor; }
    void setBorderColor(const Color& c);
    Color shadowColor() const { return model_.shadowColor; }
    void setShadowColor(const Color& c);
    double shadowOpacity() const { return model_.shadowOpacity; }
    void setShadowOpacity(double o);
    double shadowRadius() const { return model_.shadowRadius; }
    void setShadowRadius(double r);
    Size shadowOffset() const { return model_.shadowOffset; }
    void setShadowOffset(Size offset);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks, noteChange(); }
    // Accepted for compatibility: every frame is composed afresh anyway.
    bool shouldRasterize() const { return shouldRasterize_; }
    void setShouldRasterize(bool on) { shouldRasterize_ = on; }
    // A bitmap stretched over the bounds, under the sublayers.
    const render::BitmapRef& contents() const { return contents_; }
    void setContents(render::BitmapRef bitmap) { contents_ = std::move(bitmap), noteChange(); }

    // Generic access by property, as animations use it.
    AnimatableValue modelValue(LayerProperty property) const { return model_.get(property); }

    // --- the tree ---
    Layer* superlayer() const { return superlayer_; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
    void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
    void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
    void removeFromSuperlayer();
    // The view this layer backs, if any.
    View* view() const { return view_; }

    // Converts between this layer's space and its superlayer's (model values).
    AffineTransform transformToSuperlayer() const;
    // The same for what is shown now, mid-animation.
    AffineTransform presentationTransformToSuperlayer() const;

    // --- animations ---
    // Adds under `key`, replacing (and stopping, not finished) any animation
    // of that key.
    void addAnimation(std::shared_ptr<Animation> animation, const std::string& key);
    std::shared_ptr<Animation> animationForKey(const std::string& key) const;
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !animations_.empty(); }
    bool animates(LayerProperty property) const;
    // A view animation without allow-user-interaction is running.
    bool blocksInteraction() const;

    // What is shown now: the model with every running animation applied.
    const LayerValues& presentation() const;
    AnimatableValue presentationValue(LayerProperty property) const {
        return presentation().get(property);
    }
    const LayerValues& model() const { return model_; }

    // Custom drawing (a view's drawRect) is recorded once and replayed each
    // frame until this is called.
    void setNeedsDisplay() { needsDisplay_ = true, noteChange(); }

    // Whether anything that shows may have changed since the last call:
    // every setter, tree change, animation added or ended and redisplay
    // notes one, so a still screen is neither composed nor presented.
    // What changes the picture without a layer (a new key window or screen
    // size) notes it too.
    static void noteChange() { changed_ = true; }
    static bool takeChange() { return std::exchange(changed_, false); }
    bool needsDisplay() const { return needsDisplay_; }

  protected:
    explicit Layer(Kind kind);
    // A number no drawing of any layer has had before: what is made from a
    // drawing is kept under it, and may be shared by layers drawing the same.
    static uint64_t newVersion();

  private:
    friend class View;
    friend class Animator;
    friend class Compositor;

    void change(LayerProperty property, const AnimatableValue& value);
    void removeSublayer(Layer* layer);
    void registerAnimation(std::string key, std::shared_ptr<Animation> animation,
                           bool interruption);
    // Drops animations that ended by `time`; false when none is left.
    bool advance(double time);

    Kind kind_ = Kind::Plain;
    LayerValues model_;
    mutable LayerValues presentation_;
    mutable double presentationTime_ = -1;
    mutable bool presentationDirty_ = true;
    Point anchorPoint_{0.5, 0.5};
    unsigned maskedCorners_ = render::kAllCorners;
    bool hidden_ = false;
    bool masksToBounds_ = false;
    bool shouldRasterize_ = false;
    bool needsDisplay_ = true;
    bool registered_ = false;
    render::BitmapRef contents_;
    Layer* superlayer_ = nullptr;
    View* view_ = nullptr;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::vector<std::pair<std::string, std::shared_ptr<Animation>>> animations_;
    DisplayList content_;
    // Changes at each recording of content_, so what is made from it is
    // remade; no two recordings share one.
    uint64_t contentVersion_ = 0;
    // The triangles of its shadow, background, gradient, shape and border,
    // kept while they stay the same; made at the first compose.
    mutable std::vector<render::RetainedGeometry> retained_;
    static inline bool changed_ = true;
};

// A path filled and stroked; the stroke is centred on the path.
class ShapeLayer : public Layer {
  public:
    ShapeLayer() : Layer(Kind::Shape) {}

    const render::Path& path() const { return path_; }
    void setPath(render::Path path) {
        // Set again unchanged (at every layout), it keeps its geometry.
        if (path == path_)
            return;
        path_ = std::move(path), pathVersion_ = newVersion(), noteChange();
    }
    // Changes whenever the path does; no two paths set share one.
    uint64_t pathVersion() const { return pathVersion_; }
    Color fillColor() const { return fillColor_; }
    void setFillColor(const Color& c) { fillColor_ = c, noteChange(); }
    Color strokeColor() const { return strokeColor_; }
    void setStrokeColor(const Color& c) { strokeColor_ = c, noteChange(); }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w) { lineWidth_ = w, noteChange(); }

  private:
    render::Path path_;
    uint64_t pathVersion_ = 0;
    Color fillColor_ = Color::black();
    Color strokeColor_ = Color::clear();
    double lineWidth_ = 1;
};

// A linear gradient over the bounds. Locations default to even spacing;
// start and end are in unit space, top to bottom by default.
class GradientLayer : public Layer {
  public:
    GradientLayer() : Layer(Kind::Gradient) {}

    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> colors) { colors_ = std::move(colors), changed(); }
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> locations) {
        locations_ = std::move(locations), changed();
    }
    Point startPoint() const { return startPoint_; }
    void setStartPoint(Point p) { startPoint_ = p, changed(); }
    Point endPoint() const { return endPoint_; }
    void setEndPoint(Point p) { endPoint_ = p, changed(); }

    // The stops the compositor draws: one per colour, locations filled in.
    std::vector<render::GradientStop> stops() const;
    // Changes whenever the colours, locations or points do; no two
    // gradients share one.
    uint64_t version() const { return version_; }

  private:
    void changed() { version_ = newVersion(), noteChange(); }
    uint64_t version_ = 0;
    std::vector<Color> colors_;
    std::vector<double> locations_;
    Point startPoint_{0.5, 0};
    Point endPoint_{0.5, 1};
};

}  // namespace tk
