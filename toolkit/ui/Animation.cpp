/*
 * Turns elapsed time into eased property values and keeps the list of layers that are animating.
 * Animation::valueAt() reduces a time to progress within one pass, TimingFunction::evaluate()
 * eases it, and the subclass's valueAtProgress() picks the two values that interpolate() blends.
 * On a frame, tick() advances the registered layers and drops those with nothing left to run.
 * finish() and popContext() share the counters in AnimationGroup: whichever of them finds the
 * context closed and no animation pending queues the group's completion. A pushContext() therefore
 * needs its popContext(), or that completion never runs.
 */
#include "toolkit/ui/Animation.h"

#include <limits>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/Layer.h"

namespace tk {

// --- timing -----------------------------------------------------------------

double TimingFunction::evaluate(double x) const {
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // A curve whose control points lie on the diagonal is the diagonal.
    if (x1_ == y1_ && x2_ == y2_)
        return x;
    // Bernstein form of one coordinate with end points 0 and 1.
    auto curve = [](double p1, double p2, double t) {
        double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // The derivative of `curve` with respect to t, which the Newton steps divide by.
    auto slope = [](double p1, double p2, double t) {
        double u = 1 - t;
        return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
    };
    // Newton from x, falling back to bisection where the slope is flat.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        double err = curve(x1_, x2_, t) - x;
        if (std::fabs(err) < 1e-9)
            return curve(y1_, y2_, t);
        double d = slope(x1_, x2_, t);
        if (std::fabs(d) < 1e-6)
            break;
        t -= err / d;
    }
    // Bisection needs x(t) to rise over the whole bracket, which holds while both control points
    // have x in 0..1. The y values may lie outside that range, so the eased result can overshoot 0
    // or 1.
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        double v = curve(x1_, x2_, t);
        if (std::fabs(v - x) < 1e-10)
            break;
        (v < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return curve(y1_, y2_, t);
}

// --- values -----------------------------------------------------------------

namespace {

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

struct Decomposed {
    double tx, ty, sx, sy, angle, shear;
};

// Orthogonalises the two axes of the matrix: the length and direction of (a, b) give sx and the
// angle, and what (c, d) has along that direction becomes shear. For (0, 2, -3, 0) this gives sx =
// 2, angle = 90°, sy = 3 and no shear, and recompose() returns the same matrix.
Decomposed decompose(const AffineTransform& m) {
    Decomposed d{m.tx, m.ty, 0, 0, 0, 0};
    double a = m.a, b = m.b, c = m.c, dd = m.d;
    d.sx = std::hypot(a, b);
    // With a first axis of zero length there is no direction to normalise by, so the angle and
    // shear are taken as 0 and only the second axis's length is kept.
    if (d.sx == 0)
        return {m.tx, m.ty, 0, std::hypot(c, dd), 0, 0};
    a /= d.sx, b /= d.sx;
    // A mirrored matrix carries its sign in sx, so sy is never negative. Scaling by (-1, 1) gives
    // sx = -1 at angle 0 rather than a half turn.
    if (m.determinant() < 0)
        d.sx = -d.sx, a = -a, b = -b;
    double k = a * c + b * dd;
    c -= a * k, dd -= b * k;
    d.sy = std::hypot(c, dd);
    // Stored relative to sy because recompose() multiplies the shear by sy again.
    d.shear = d.sy != 0 ? k / d.sy : 0;
    d.angle = std::atan2(b, a);
    return d;
}

AffineTransform recompose(const Decomposed& d) {
    double co = std::cos(d.angle), si = std::sin(d.angle);
    return {d.sx * co, d.sx * si, d.sy * (d.shear * co - si), d.sy * (d.shear * si + co),
            d.tx,      d.ty};
}

AffineTransform lerp(const AffineTransform& a, const AffineTransform& b, double t) {
    Decomposed x = decompose(a), y = decompose(b);
    // Both angles come from atan2, so they differ by at most a full turn and one correction is
    // enough. From 170° to -170° the difference is -340°, which becomes +20°.
    double turn = y.angle - x.angle;
    // The short way round.
    if (turn > std::numbers::pi)
        turn -= 2 * std::numbers::pi;
    else if (turn < -std::numbers::pi)
        turn += 2 * std::numbers::pi;
    return recompose({lerp(x.tx, y.tx, t), lerp(x.ty, y.ty, t), lerp(x.sx, y.sx, t),
                      lerp(x.sy, y.sy, t), x.angle + turn * t, lerp(x.shear, y.shear, t)});
}

}  // namespace

AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double t) {
    if (from.index() != to.index())
        return t < 0.5 ? from : to;
    return std::visit(
        [&](const auto& a) -> AnimatableValue {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(to);
            if constexpr (std::is_same_v<T, double>)
                return lerp(a, b, t);
            else if constexpr (std::is_same_v<T, Point>)
                return Point{lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
            else if constexpr (std::is_same_v<T, Size>)
                return Size{lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
            else if constexpr (std::is_same_v<T, Rect>)
                return Rect(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t),
                            lerp(a.width(), b.width(), t), lerp(a.height(), b.height(), t));
            else if constexpr (std::is_same_v<T, AffineTransform>)
                return lerp(a, b, t);
            else
                return Color::lerp(a, b, t);
        },
        from);
}

namespace {
// Indexed by the value of LayerProperty in both lookups below, so the order must match the enum,
// and a new property needs its entry at the same position.
constexpr const char* kKeyPaths[] = {
    "position",    "bounds",      "transform",   "opacity",       "backgroundColor", "cornerRadius",
    "borderWidth", "borderColor", "shadowColor", "shadowOpacity", "shadowRadius",    "shadowOffset",
};
}

std::optional<LayerProperty> layerPropertyForKeyPath(const std::string& keyPath) {
    for (size_t i = 0; i < std::size(kKeyPaths); ++i)
        if (keyPath == kKeyPaths[i])
            return static_cast<LayerProperty>(i);
    return std::nullopt;
}

const char* keyPathForLayerProperty(LayerProperty property) {
    return kKeyPaths[static_cast<size_t>(property)];
}

// --- animations -------------------------------------------------------------

double Animation::activeDuration() const {
    // A zero or negative count means one run. With duration 0.25, two repeats and autoreverse the
    // total is 0.25 * 2 * 2 = 1 second; an infinite count makes the total infinite.
    double runs = repeatCount > 0 ? repeatCount : 1;
    return duration * runs * (autoreverses ? 2 : 1);
}

std::optional<AnimatableValue> Animation::valueAt(double localTime,
                                                  const AnimatableValue& model) const {
    if (localTime < 0) {
        if (!fillsBackwards)
            return std::nullopt;
        localTime = 0;
    }
    // Without a length there are no passes to divide into, so the end value applies at once, even
    // when autoreversing.
    if (duration <= 0)
        return valueAtProgress(timingFunction.evaluate(1), model);
    // Times past the end hold the last value.
    localTime = std::min(localTime, activeDuration());
    // Each stretch of `duration` is one pass, forward or (autoreversing) back.
    double passes = localTime / duration;
    double pass = std::floor(passes);
    double fraction = passes - pass;
    // The very end of a pass belongs to it, not to the next one.
    if (fraction < 1e-9 && pass > 0) {
        // At 0.25 s of a single 0.25 s run, passes is 1 and the fraction 0; stepping back to pass
        // 0 with fraction 1 shows the end value instead of jumping to the start.
        pass -= 1;
        fraction = 1;
    }
    // Odd passes run backwards. At 0.3125 s with duration 0.25, passes is 1.25, so p = 1 - 0.25 =
    // 0.75. Mirroring before easing makes the way back retrace the same curve.
    bool backward = autoreverses && static_cast<long long>(pass) % 2 == 1;
    double p = backward ? 1 - fraction : fraction;
    return valueAtProgress(timingFunction.evaluate(p), model);
}

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(const std::string& keyPath) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = keyPath;
    return a;
}

void BasicAnimation::prepare(const AnimatableValue& presentation) {
    // The captured start stays in fromValue, so a later prepare() on the same object keeps it.
    if (!fromValue)
        fromValue = presentation;
}

AnimatableValue BasicAnimation::valueAtProgress(double p, const AnimatableValue& model) const {
    const AnimatableValue& from = fromValue ? *fromValue : model;
    const AnimatableValue& to = toValue ? *toValue : model;
    return interpolate(from, to, p);
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::animationWithKeyPath(
    const std::string& keyPath) {
    auto a = std::make_shared<KeyframeAnimation>();
    a->keyPath = keyPath;
    return a;
}

const std::vector<AnimatableValue>& KeyframeAnimation::frames() const {
    if (!path || path->isEmpty())
        return values;
    // The points are flattened once and kept, so the path must have its final form before the
    // first evaluation. Sub-paths are joined end to end, and a closed one repeats its first point
    // so that the closing edge is travelled too.
    if (!pathFlattened_) {
        pathValues_.clear();
        for (const auto& sub : path->subPaths()) {
            for (Point p : sub.points)
                pathValues_.push_back(p);
            if (sub.closed && !sub.points.empty())
                pathValues_.push_back(sub.points.front());
        }
        pathFlattened_ = true;
    }
    return pathValues_;
}

AnimatableValue KeyframeAnimation::valueAtProgress(double p, const AnimatableValue& model) const {
    const auto& f = frames();
    if (f.empty())
        return model;
    if (f.size() == 1)
        return f.front();
    // With five values and p = 0.6, `at` is 2.4, so the result lies 0.4 of the way from f[2] to
    // f[3]. The clamp stops an overshooting curve from indexing outside the list, and the limit of
    // size - 2 lets p = 1 land on the last value through the last segment.
    double at = std::clamp(p, 0.0, 1.0) * static_cast<double>(f.size() - 1);
    size_t i = std::min(static_cast<size_t>(at), f.size() - 2);
    return interpolate(f[i], f[i + 1], at - static_cast<double>(i));
}

// --- the engine -------------------------------------------------------------

Animator& Animator::shared() {
    // Never deleted, so the `this` held by the frame observer and the pointer used by the reset
    // hook stay valid until the process exits.
    static Animator* animator = new Animator();
    [[maybe_unused]] static bool resets = addResetForTesting([] { animator->reset(); });
    return *animator;
}

Animator::Animator() {
    RunLoop::main().addFrameObserver(
        RunLoop::kAnimationPhase, [this](double timestamp, double) { tick(timestamp); },
        [this] { return !layers_.empty(); });
}

void Animator::reset() {
    // Taken from every layer first, and let go of after: a completion let
    // go of may hold the last reference to views whose layers animate.
    std::vector<std::shared_ptr<Animation>> ended;
    for (Layer* layer : std::exchange(layers_, {})) {
        layer->registered_ = false;
        for (auto& [key, animation] : std::exchange(layer->animations_, {})) {
            // Makes a later finish() on this animation return early, so neither didStop nor the
            // group's completion is queued.
            animation->stopped_ = true;
            ended.push_back(std::move(animation));
        }
    }
    contexts_.clear();
}

// Only the innermost context counts: a disabled one hides an enabled one around it. The pointer is
// good until the next push or pop.
Animator::Context* Animator::currentContext() {
    if (contexts_.empty() || contexts_.back().disabled)
        return nullptr;
    return &contexts_.back();
}

void Animator::pushContext(Context context) {
    contexts_.push_back(std::move(context));
}

void Animator::popContext() {
    if (contexts_.empty())
        return;
    Context context = std::move(contexts_.back());
    contexts_.pop_back();
    if (auto& group = context.group) {
        // Until this is set, finish() holds the completion back, so animations that stop while the
        // context is still open can't complete the group early. If some are still pending here,
        // the last finish() queues it instead.
        group->started = true;
        if (group->pending == 0 && group->completion) {
            auto completion = std::move(group->completion);
            bool finished = group->allFinished;
            RunLoop::main().async([completion, finished] { completion(finished); });
        }
    }
}

// Only the first call for an animation has an effect. Callbacks are queued, not called, so they
// can't change the layer or animation lists while a caller is walking them. If one of a group's
// two animations runs out and the other is replaced, pending goes 2, 1, 0 and the completion gets
// false.
void Animator::finish(Animation& animation, bool finished) {
    if (animation.stopped_)
        return;
    animation.stopped_ = true;
    auto& loop = RunLoop::main();
    if (animation.didStop) {
        auto didStop = std::move(animation.didStop);
        loop.async([didStop, finished] { didStop(finished); });
    }
    if (auto group = std::move(animation.group_)) {
        --group->pending;
        group->allFinished = group->allFinished && finished;
        if (group->pending == 0 && group->started && group->completion) {
            auto completion = std::move(group->completion);
            bool all = group->allFinished;
            loop.async([completion, all] { completion(all); });
        }
    }
}

// `registered_` mirrors membership of layers_, which keeps duplicates out without a search. The
// list holds bare pointers, so a layer must be removed before it is destroyed.
void Animator::add(Layer* layer) {
    if (layer->registered_)
        return;
    layer->registered_ = true;
    layers_.push_back(layer);
}

void Animator::remove(Layer* layer) {
    if (!layer->registered_)
        return;
    layer->registered_ = false;
    auto it = std::find(layers_.begin(), layers_.end(), layer);
    // The last entry fills the gap, so removal shifts nothing but the order of layers_ isn't kept.
    if (it != layers_.end()) {
        *it = layers_.back();
        layers_.pop_back();
    }
}

// Climbs from each animating layer to the top of its tree, so idle layers cost nothing. `root`
// must itself be a top layer; one with a superlayer never matches.
bool Animator::animatesUnder(const Layer& root) const {
    for (const Layer* layer : layers_) {
        const Layer* top = layer;
        while (top->superlayer())
            top = top->superlayer();
        if (top == &root)
            return true;
    }
    return false;
}

// The result is on the same clock as startTime_. Endless repeats add infinity and so never bring
// the end nearer.
double Animator::nextEndTime() const {
    double end = std::numeric_limits<double>::infinity();
    for (const Layer* layer : layers_)
        for (const auto& [key, a] : layer->animations_)
            end = std::min(end, a->startTime_ + a->activeDuration());
    return end;
}

void Animator::tick(double timestamp) {
    // Works on a copy because remove() reorders layers_ during the loop. The registered_ check
    // skips layers taken off the list since the copy was made, and layers added meanwhile wait for
    // the next tick.
    scratch_ = layers_;
    for (Layer* layer : scratch_)
        if (layer->registered_ && !layer->advance(timestamp))
            remove(layer);
}

}  // namespace tk
