#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/render/Path.h"

namespace tk {

// A cubic Bézier easing curve from (0,0) to (1,1) through two control points.
class TimingFunction {
  public:
    constexpr TimingFunction() = default;
    constexpr TimingFunction(double x1, double y1, double x2, double y2)
        : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

    static TimingFunction linear() { return {0, 0, 1, 1}; }
    static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }

    // The eased progress at time fraction x in 0..1.
    double evaluate(double x) const;

    friend bool operator==(const TimingFunction&, const TimingFunction&) = default;

  private:
    double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
};

using AnimatableValue = std::variant<double, Point, Size, Rect, AffineTransform, Color>;

// Straight interpolation for numbers, points, sizes, rects and colours;
// transforms are decomposed into translation, rotation, scale and shear so a
// rotation stays rigid halfway. Mismatched kinds snap to `to` at t >= 0.5.
AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double t);

// The layer properties the engine can animate, named by their key paths.
enum class LayerProperty : uint8_t {
    Position,
    Bounds,
    Transform,
    Opacity,
    BackgroundColor,
    CornerRadius,
    BorderWidth,
    BorderColor,
    ShadowColor,
    ShadowOpacity,
    ShadowRadius,
    ShadowOffset,
};
// "position", "bounds", "transform", "opacity", "backgroundColor",
// "cornerRadius", "borderWidth", "borderColor", "shadowColor",
// "shadowOpacity", "shadowRadius", "shadowOffset".
std::optional<LayerProperty> layerPropertyForKeyPath(const std::string& keyPath);
const char* keyPathForLayerProperty(LayerProperty property);

class Layer;
struct AnimationGroup;

// An animation of one layer property. Its time starts when it is added to a
// layer (plus beginOffset); the layer's model value never changes through it.
class Animation {
  public:
    virtual ~Animation() = default;

    std::string keyPath;
    double duration = 0.25;
    // Seconds after being added before the animation starts.
    double beginOffset = 0;
    TimingFunction timingFunction = TimingFunction::linear();
    // Whole runs, fractions allowed; 0 means one. Use kRepeatForever for no end.
    double repeatCount = 0;
    bool autoreverses = false;
    // Shows the first frame during beginOffset (view animations with a delay).
    bool fillsBackwards = false;
    // Called on a later pass of the run loop after the animation ended, with
    // whether it ran to its end (false when replaced or removed).
    std::function<void(bool finished)> didStop;

    static constexpr double kRepeatForever = std::numeric_limits<double>::infinity();

    // Seconds from start to end, forever for endless repeats.
    double activeDuration() const;
    // The animated value at `localTime` seconds after the start, or none
    // before the start when not filling backwards.
    std::optional<AnimatableValue> valueAt(double localTime, const AnimatableValue& model) const;

  protected:
    // The value at eased progress p (0..1) of one forward run.
    virtual AnimatableValue valueAtProgress(double p, const AnimatableValue& model) const = 0;
    // Called once when added: lets an animation capture a missing start value.
    virtual void prepare(const AnimatableValue& presentation) { (void)presentation; }

  private:
    friend class Layer;
    friend class Animator;
    // Set when added.
    double startTime_ = 0;
    std::optional<LayerProperty> property_;
    std::shared_ptr<AnimationGroup> group_;
    bool blocksInteraction_ = false;
    bool stopped_ = false;
};

// From one value to another. A missing fromValue starts at the presentation
// value when the animation is added; a missing toValue ends on the model.
class BasicAnimation : public Animation {
  public:
    static std::shared_ptr<BasicAnimation> animationWithKeyPath(const std::string& keyPath);

    std::optional<AnimatableValue> fromValue;
    std::optional<AnimatableValue> toValue;

  protected:
    AnimatableValue valueAtProgress(double p, const AnimatableValue& model) const override;
    void prepare(const AnimatableValue& presentation) override;
};

// Through a list of values, or along a path for "position", each segment
// taking an equal share of the time.
class KeyframeAnimation : public Animation {
  public:
    static std::shared_ptr<KeyframeAnimation> animationWithKeyPath(const std::string& keyPath);

    std::vector<AnimatableValue> values;
    // When set (and not empty), the points of its sub-paths replace `values`.
    std::optional<render::Path> path;

  protected:
    AnimatableValue valueAtProgress(double p, const AnimatableValue& model) const override;

  private:
    mutable std::vector<AnimatableValue> pathValues_;
    mutable bool pathFlattened_ = false;
    const std::vector<AnimatableValue>& frames() const;
};

// The animations made by one view-animation call, sharing a completion that
// runs once, after the last of them stopped.
struct AnimationGroup {
    int pending = 0;
    bool allFinished = true;
    bool started = false;
    std::function<void(bool)> completion;
};

// Options of a view animation, combined with |.
enum AnimationOptions : unsigned {
    kAnimationOptionNone = 0,
    kAnimationOptionAllowUserInteraction = 1u << 1,
    kAnimationOptionBeginFromCurrentState = 1u << 2,
    kAnimationOptionRepeat = 1u << 3,
    kAnimationOptionAutoreverse = 1u << 4,
    kAnimationOptionAllowAnimatedContent = 1u << 8,
    kAnimationOptionCurveEaseInOut = 0u << 16,
    kAnimationOptionCurveEaseIn = 1u << 16,
    kAnimationOptionCurveEaseOut = 2u << 16,
    kAnimationOptionCurveLinear = 3u << 16,
};
constexpr AnimationOptions operator|(AnimationOptions a, AnimationOptions b) {
    return static_cast<AnimationOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Advances every animating layer once per display frame (without walking
// the view tree) and hands finished animations' completions to the run loop.
class Animator {
  public:
    static Animator& shared();

    // The innermost view-animation call under way, if any: property changes
    // made now become animations of it.
    struct Context {
        double duration = 0;
        double delay = 0;
        AnimationOptions options = kAnimationOptionNone;
        double repeatCount = 0;
        std::shared_ptr<AnimationGroup> group;
        bool disabled = false;  // performWithoutAnimation
    };
    Context* currentContext();
    void pushContext(Context context);
    // Pops the context; a call that animated nothing completes on a later pass.
    void popContext();

    // Layers with running animations, for tests and the benchmark.
    size_t animatingLayerCount() const { return layers_.size(); }
    // Whether an animation runs on a layer of the tree under `root` (the
    // screen's): what animates elsewhere (a covered screen's pulsing button)
    // needs no picture.
    bool animatesUnder(const Layer& root) const;
    // When the next animation ends (its completion is due), or infinity.
    double nextEndTime() const;

    // Reports an animation's end to its group and its own didStop.
    static void finish(Animation& animation, bool finished);

    // Ends every animation under way without calling its completions, and
    // drops the open contexts. For tests and relaunch.
    void reset();

  private:
    Animator();
    friend class Layer;
    void add(Layer* layer);
    void remove(Layer* layer);
    void tick(double timestamp);

    std::vector<Layer*> layers_;
    std::vector<Context> contexts_;
    std::vector<Layer*> scratch_;
};

}  // namespace tk
