/*
 * Holds a tree of layers whose properties exist twice: the model values that setters write, and
 * the presentation values computed from the model plus the running animations. Setters funnel into
 * change, which either writes the model at once or, inside an animation context, also registers an
 * animation towards the new value. Registered animations are retired by advance, and presentation
 * recomputes its cached result when the time moves or something marks it dirty. Tree edits keep
 * each sublayer's raw superlayer pointer in step with the parent's owning list.
 */
#include "toolkit/ui/Layer.h"

#include <algorithm>

#include "toolkit/foundation/Check.h"
#include "toolkit/foundation/RunLoop.h"

namespace tk {

AnimatableValue LayerValues::get(LayerProperty property) const {
    switch (property) {
        case LayerProperty::Position:
            return position;
        case LayerProperty::Bounds:
            return bounds;
        case LayerProperty::Transform:
            return transform;
        case LayerProperty::Opacity:
            return opacity;
        case LayerProperty::BackgroundColor:
            return backgroundColor;
        case LayerProperty::CornerRadius:
            return cornerRadius;
        case LayerProperty::BorderWidth:
            return borderWidth;
        case LayerProperty::BorderColor:
            return borderColor;
        case LayerProperty::ShadowColor:
            return shadowColor;
        case LayerProperty::ShadowOpacity:
            return shadowOpacity;
        case LayerProperty::ShadowRadius:
            return shadowRadius;
        case LayerProperty::ShadowOffset:
            return shadowOffset;
    }
    // Reached only for a value outside the enumerators.
    return 0.0;
}

namespace {
template <class T>
void assign(T& field, const AnimatableValue& v) {
    // A value of another type is ignored: a Color given for CornerRadius leaves the radius as it
    // was.
    if (auto p = std::get_if<T>(&v))
        field = *p;
}
}  // namespace

void LayerValues::set(LayerProperty property, const AnimatableValue& v) {
    switch (property) {
        case LayerProperty::Position:
            return assign(position, v);
        case LayerProperty::Bounds:
            return assign(bounds, v);
        case LayerProperty::Transform:
            return assign(transform, v);
        case LayerProperty::Opacity:
            return assign(opacity, v);
        case LayerProperty::BackgroundColor:
            return assign(backgroundColor, v);
        case LayerProperty::CornerRadius:
            return assign(cornerRadius, v);
        case LayerProperty::BorderWidth:
            return assign(borderWidth, v);
        case LayerProperty::BorderColor:
            return assign(borderColor, v);
        case LayerProperty::ShadowColor:
            return assign(shadowColor, v);
        case LayerProperty::ShadowOpacity:
            return assign(shadowOpacity, v);
        case LayerProperty::ShadowRadius:
            return assign(shadowRadius, v);
        case LayerProperty::ShadowOffset:
            return assign(shadowOffset, v);
    }
}

Layer::Layer() = default;
Layer::Layer(Kind kind) : kind_(kind) {}

// Animations are finished as not completed, and the animator is told to drop its pointer to this
// layer. Sublayers may be owned elsewhere and outlive it, so their back pointers are cleared.
Layer::~Layer() {
    for (auto& [key, animation] : animations_)
        Animator::finish(*animation, false);
    animations_.clear();
    Animator::shared().remove(this);
    for (auto& sub : sublayers_)
        sub->superlayer_ = nullptr;
}

// --- values -----------------------------------------------------------------

void Layer::change(LayerProperty property, const AnimatableValue& value) {
    if (Animator::Context* context = Animator::shared().currentContext()) {
        auto a = std::make_shared<BasicAnimation>();
        a->keyPath = keyPathForLayerProperty(property);
        // Read before the model changes, so a new animation starts from what is on screen: an
        // opacity caught at 0.5 on its way to 0 and set back to 1 runs from 0.5, not from 0.
        a->fromValue = presentationValue(property);
        a->toValue = value;
        a->duration = context->duration;
        a->beginOffset = context->delay;
        // The model takes the target value at once, so during a delay the start value has to be
        // held or the layer would jump ahead.
        a->fillsBackwards = true;
        AnimationOptions o = context->options;
        // The curve is a two-bit field, not separate flags; masking bits 16 and 17 keeps the other
        // options out of the comparison, and a value not listed eases in and out.
        switch (o & (3u << 16)) {
            case kAnimationOptionCurveEaseIn:
                a->timingFunction = TimingFunction::easeIn();
                break;
            case kAnimationOptionCurveEaseOut:
                a->timingFunction = TimingFunction::easeOut();
                break;
            case kAnimationOptionCurveLinear:
                a->timingFunction = TimingFunction::linear();
                break;
            default:
                a->timingFunction = TimingFunction::easeInEaseOut();
        }
        a->autoreverses = (o & kAnimationOptionAutoreverse) != 0;
        // An explicit count wins over the repeat option: count 3 with the option set gives 3,
        // count 0 with it repeats forever, and count 0 without it gives 0.
        a->repeatCount = context->repeatCount > 0            ? context->repeatCount
                         : (o & kAnimationOptionRepeat) != 0 ? Animation::kRepeatForever
                                                             : 0;
        a->blocksInteraction_ = (o & kAnimationOptionAllowUserInteraction) == 0;
        a->group_ = context->group;
        // Counted before registering, because registerAnimation takes one off again when this
        // replaces an animation of the same group.
        if (a->group_)
            ++a->group_->pending;
        model_.set(property, value);
        registerAnimation(a->keyPath, a, false);
        return;
    }
    // Layout sets the same frames again every frame: that changes nothing.
    if (model_.get(property) == value)
        return;
    model_.set(property, value);
    // Other animations may have cached a presentation for this same instant, and the clock alone
    // would not show that it is stale.
    presentationDirty_ = true;
    noteChange();
}

void Layer::setBounds(const Rect& bounds) {
    change(LayerProperty::Bounds, bounds);
}
void Layer::setPosition(Point position) {
    change(LayerProperty::Position, position);
}
void Layer::setAffineTransform(const AffineTransform& t) {
    change(LayerProperty::Transform, t);
}
void Layer::setOpacity(double opacity) {
    change(LayerProperty::Opacity, opacity);
}
void Layer::setBackgroundColor(const Color& c) {
    change(LayerProperty::BackgroundColor, c);
}
void Layer::setCornerRadius(double r) {
    change(LayerProperty::CornerRadius, r);
}
void Layer::setBorderWidth(double w) {
    change(LayerProperty::BorderWidth, w);
}
void Layer::setBorderColor(const Color& c) {
    change(LayerProperty::BorderColor, c);
}
void Layer::setShadowColor(const Color& c) {
    change(LayerProperty::ShadowColor, c);
}
void Layer::setShadowOpacity(double o) {
    change(LayerProperty::ShadowOpacity, o);
}
void Layer::setShadowRadius(double r) {
    change(LayerProperty::ShadowRadius, r);
}
void Layer::setShadowOffset(Size offset) {
    change(LayerProperty::ShadowOffset, offset);
}

Rect Layer::frame() const {
    // Derived from the model, so during an animation this is already the destination;
    // presentationTransformToSuperlayer follows what is shown.
    return transformToSuperlayer().apply(model_.bounds);
}

void Layer::setFrame(const Rect& frame) {
    // The size goes to the bounds; the transform is not undone, so with a
    // non-identity transform the frame set is the untransformed one.
    Rect b = model_.bounds;
    b.size = frame.size;
    // Unchanged parts are skipped here because change, inside an animation context, registers an
    // animation even for an equal value.
    if (!(b == model_.bounds))
        setBounds(b);
    // Position is where the anchor point lands: frame (10, 20, 100, 50) with anchor (0.5, 0.5)
    // gives (60, 45).
    Point p{frame.x() + anchorPoint_.x * frame.width(),
            frame.y() + anchorPoint_.y * frame.height()};
    if (!(p == model_.position))
        setPosition(p);
}

namespace {

// Moves the anchor point to the origin, applies the layer's transform there, then moves it to
// position, so rotation and scale turn about the anchor. The bounds origin is subtracted too: an
// origin of (0, 30) shifts the contents up by 30.
AffineTransform toSuperlayer(const LayerValues& v, Point anchor) {
    const Rect& b = v.bounds;
    return AffineTransform::makeTranslation(-b.x() - anchor.x * b.width(),
                                            -b.y() - anchor.y * b.height())
        .concat(v.transform)
        .concat(AffineTransform::makeTranslation(v.position.x, v.position.y));
}

}  // namespace

AffineTransform Layer::transformToSuperlayer() const {
    return toSuperlayer(model_, anchorPoint_);
}

AffineTransform Layer::presentationTransformToSuperlayer() const {
    return toSuperlayer(presentation(), anchorPoint_);
}

// --- tree -------------------------------------------------------------------

void Layer::removeSublayer(Layer* layer) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                           [layer](const auto& l) { return l.get() == layer; });
    if (it != sublayers_.end()) {
        (*it)->superlayer_ = nullptr;
        // May release the last reference to the layer, so the back pointer is cleared first and a
        // caller that still needs the layer must hold its own reference.
        sublayers_.erase(it);
        noteChange();
    }
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    insertSublayer(std::move(layer), sublayers_.size());
}

namespace {

// Whether `other` is `layer` or one of the layers it is inside.
bool isSelfOrAbove(const Layer& layer, const Layer* other) {
    for (const Layer* at = &layer; at; at = at->superlayer())
        if (at == other)
            return true;
    return false;
}

constexpr const char* kCycle = "a layer cannot become a sublayer of itself or of its own sublayer";

}  // namespace

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
    if (!layer || !TK_CHECK(!isSelfOrAbove(*this, layer.get()), kCycle))
        return;
    // Keep it alive while it moves from one parent to another.
    auto keep = layer;
    if (layer->superlayer_)
        layer->superlayer_->removeSublayer(layer.get());
    // Clamped after the removal, which may have shortened this very list: moving the first of
    // three sublayers to index 3 finds two left and appends at 2. The index therefore counts
    // positions without the moved layer.
    index = std::min(index, sublayers_.size());
    layer->superlayer_ = this;
    noteChange();
    sublayers_.insert(sublayers_.begin() + static_cast<long>(index), std::move(layer));
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling) {
    if (!layer || !TK_CHECK(!isSelfOrAbove(*this, layer.get()), kCycle))
        return;
    auto keep = layer;
    // Detached before the sibling is looked up, so the index fits the shortened list. Moving A
    // below C in [A, B, C] finds C at 1 in [B, C] and gives [B, A, C]; an index taken earlier
    // would be 2 and put A above C.
    if (layer->superlayer_)
        layer->superlayer_->removeSublayer(layer.get());
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                           [sibling](const auto& l) { return l.get() == sibling; });
    // An unknown or null sibling yields the end of the list, so the layer goes on top.
    insertSublayer(std::move(layer), static_cast<size_t>(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling) {
    if (!layer || !TK_CHECK(!isSelfOrAbove(*this, layer.get()), kCycle))
        return;
    auto keep = layer;
    if (layer->superlayer_)
        layer->superlayer_->removeSublayer(layer.get());
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                           [sibling](const auto& l) { return l.get() == sibling; });
    // One past the sibling; when the sibling is not found, the layer is appended.
    size_t index = it == sublayers_.end() ? sublayers_.size()
                                          : static_cast<size_t>(it - sublayers_.begin()) + 1;
    insertSublayer(std::move(layer), index);
}

void Layer::removeFromSuperlayer() {
    if (superlayer_)
        superlayer_->removeSublayer(this);
}

// --- animations -------------------------------------------------------------

void Layer::addAnimation(std::shared_ptr<Animation> animation, const std::string& key) {
    if (!animation)
        return;
    // A key path that names no layer property makes the call do nothing. The model is not touched
    // either way, so once the animation is gone the layer shows its model value again.
    animation->property_ = layerPropertyForKeyPath(animation->keyPath);
    if (!animation->property_)
        return;
    // An animation object is copied when added, so adding it twice works.
    std::shared_ptr<Animation> copy;
    if (auto basic = std::dynamic_pointer_cast<BasicAnimation>(animation))
        copy = std::make_shared<BasicAnimation>(*basic);
    else if (auto keyframe = std::dynamic_pointer_cast<KeyframeAnimation>(animation))
        copy = std::make_shared<KeyframeAnimation>(*keyframe);
    else
        return;
    // The copy takes over the original's flag, which may be set from an earlier run.
    copy->stopped_ = false;
    registerAnimation(key.empty() ? animation->keyPath : key, std::move(copy), true);
}

// Puts an animation under a key, replacing the one already there. With `interruption` false, a
// predecessor from the same group is finished as completed; in the other cases it is finished as
// cut short.
void Layer::registerAnimation(std::string key, std::shared_ptr<Animation> animation,
                              bool interruption) {
    animation->property_ = layerPropertyForKeyPath(animation->keyPath);
    // Done while the old animation is still in the list, so the presented value includes its
    // effect.
    animation->prepare(presentationValue(*animation->property_));
    animation->startTime_ = RunLoop::main().now() + animation->beginOffset;
    for (auto it = animations_.begin(); it != animations_.end(); ++it) {
        if (it->first == key) {
            auto old = std::move(it->second);
            animations_.erase(it);
            // Setting a property twice in one animation call is not an interruption.
            bool sameGroup = !interruption && old->group_ && old->group_ == animation->group_;
            if (sameGroup) {
                // Both animations were counted when they were made, but only one remains to
                // finish. Setting opacity twice in one block takes pending from 1 to 2 and back to
                // 1; with its group detached, the old one cannot be counted a second time.
                old->group_.reset();
                --animation->group_->pending;
            }
            Animator::finish(*old, sameGroup);
            break;
        }
    }
    // Appended last even when it replaces another, and presentation applies the list in order, so
    // for one property the newest animation wins.
    animations_.emplace_back(std::move(key), std::move(animation));
    presentationDirty_ = true;
    noteChange();
    Animator::shared().add(this);
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
    for (auto& [k, a] : animations_)
        if (k == key)
            return a;
    return nullptr;
}

void Layer::removeAllAnimations() {
    // Moved out first, so anything that finish sets off sees a layer without animations.
    auto old = std::move(animations_);
    animations_.clear();
    for (auto& [key, a] : old)
        Animator::finish(*a, false);
    presentationDirty_ = true;
    noteChange();
    Animator::shared().remove(this);
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& [k, a] : animations_)
        keys.push_back(k);
    return keys;
}

bool Layer::blocksInteraction() const {
    for (auto& [k, a] : animations_)
        if (a->blocksInteraction_)
            return true;
    return false;
}

// Retires the animations that have run out by `time` and returns whether some are left.
bool Layer::advance(double time) {
    for (auto it = animations_.begin(); it != animations_.end();) {
        Animation& a = *it->second;
        // The small tolerance absorbs rounding: an elapsed 0.2999999999999999 counts as the end of
        // a 0.3 second animation instead of costing another step.
        if (time - a.startTime_ >= a.activeDuration() - 1e-9) {
            // Taken out of the list before it is erased, so the animation is still alive for
            // finish.
            auto done = std::move(it->second);
            it = animations_.erase(it);
            Animator::finish(*done, true);
            // The last step of what moved is drawn.
            noteChange();
        } else {
            ++it;
        }
    }
    presentationDirty_ = true;
    return !animations_.empty();
}

// One counter serves all layers, so no two calls return the same number; the first is 1, which
// leaves 0 free. The increment is unsynchronised, so calls belong on one thread.
uint64_t Layer::newVersion() {
    static uint64_t last = 0;
    return ++last;
}

bool Layer::animates(LayerProperty property) const {
    // An animation still waiting out its delay counts as well.
    return std::any_of(animations_.begin(), animations_.end(),
                       [property](const auto& a) { return a.second->property_ == property; });
}

// Returns a reference to the model or to the cache, not a snapshot: a later change or
// recomputation shows through it, so copy values that must last.
const LayerValues& Layer::presentation() const {
    if (animations_.empty())
        return model_;
    double now = RunLoop::main().now();
    if (presentationDirty_ || now != presentationTime_) {
        // Starts again from the model each time, so properties without an animation, or whose
        // animation gives no value at this moment, show their model value.
        presentation_ = model_;
        for (auto& [key, a] : animations_) {
            LayerProperty p = *a->property_;
            // The animation is given the model's value, not the result of an earlier animation on
            // the same property, so effects replace one another and do not add up.
            if (auto v = a->valueAt(now - a->startTime_, model_.get(p)))
                presentation_.set(p, *v);
        }
        presentationTime_ = now;
        presentationDirty_ = false;
    }
    return presentation_;
}

// --- gradient ---------------------------------------------------------------

std::vector<render::GradientStop> GradientLayer::stops() const {
    std::vector<render::GradientStop> stops;
    size_t n = colors_.size();
    for (size_t i = 0; i < n; ++i) {
        // Colours without a location are spread evenly by index: three colours with none get 0,
        // 0.5 and 1, and with only {0.2} get 0.2, 0.5 and 1. A single colour gets 0, which avoids
        // dividing by zero, and surplus locations are ignored.
        double location = i < locations_.size() ? locations_[i]
                          : n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1)
                                  : 0.0;
        stops.push_back({location, colors_[i]});
    }
    return stops;
}

}  // namespace tk
