#pragma once

#include "toolkit/render/DrawList.h"

namespace tk {

class Layer;

// Walks the presentation values of a layer tree and draws it into a draw
// list: opacity multiplies down the tree, transforms concatenate about each
// layer's anchor point, masks clip (with rounded corners where the layer has
// them). Per layer: shadow, background, gradient or shape, then (clipped)
// content, custom drawing and sublayers, and last the border.
class Compositor {
  public:
    static void compose(const Layer& root, render::DrawList& out);
    // The curve flatness that keeps circles within about 0.3 pixels.
    static double flatnessForScale(double pixelsPerPoint);

  private:
    static void composeLayer(const Layer& layer, render::DrawList& out);
};

}  // namespace tk
