#pragma once

#include <functional>
#include <memory>

#include "toolkit/foundation/Geometry.h"

namespace tk {
class View;
}

// Pieces shared by the pop animations.
namespace pop_particles {

// A white disc of `diameter` centred on `center`, added on top of `parent`.
std::shared_ptr<tk::View> addWhiteDisc(tk::View& parent, tk::Point center, double diameter);

// Moves `particle` to `target` while it fades out over `duration`, then
// takes it out of its parent.
void flyAndFade(const std::shared_ptr<tk::View>& particle, tk::Point target, double duration);

// The view's transform scaled by `scale` about its centre and alpha 0 over
// `duration`; `completion` runs once when that ends.
void shrinkAndFade(const std::shared_ptr<tk::View>& view, double scale, double duration,
                   std::function<void()> completion);

// Takes `piece` out of its parent when its animation ends, unless it is
// gone by then.
std::function<void(bool)> removeWhenDone(const std::shared_ptr<tk::View>& piece);

// The view's parent for a handler that draws into it. Without one the
// handler cannot run, so `completion` is called at once and null comes back.
tk::View* parentOrComplete(tk::View& view, const std::function<void()>& completion);

// Adapts a handler's completion to a view animation's.
std::function<void(bool)> once(std::function<void()> completion);

}  // namespace pop_particles
