#pragma once

#include <memory>
#include <vector>

namespace tk {

class Touch;
class Event;
using TouchSet = std::vector<std::shared_ptr<Touch>>;

// Something that can take touches. What it does not handle goes on to the
// next responder: a controller's view hands them to the controller, any
// other view to its superview, a controller to its view's superview.
class Responder {
  public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
};

}  // namespace tk
