#pragma once

#include "toolkit/render/DrawList.h"

namespace tk {

class Layer;

// Walks the presentation values of a layer tree and draws it into a draw
// list: opacity multiplies down the tree, transforms concatenate about each
// layer's anchor point, masks clip (with rounded corners where the layer has
// them). Per layer: shadow, background, gradient or shape, then (clipped)
// content, custom drawing and sublayers, and last the border.
//
// A layer with opacity below 1 whose drawn content overlaps itself (a disc
// under a ring, a background under a label) is faded as one group, so the
// parts do not show through each other; a layer that draws one thing, or
// things that plainly do not overlap, is faded shape by shape, which costs
// nothing extra.
class Compositor {
  public:
    static void compose(const Layer& root, render::DrawList& out);
    // The curve flatness that keeps circles within about 0.3 pixels.
    static double flatnessForScale(double pixelsPerPoint);

  private:
    // Whether fading this layer needs it drawn as a group.
    static bool needsGroup(const Layer& layer, double scale);
    static void composeLayer(const Layer& layer, render::DrawList& out);
    static void recordContent(const Layer& layer, double scale);
    // Records the custom drawing of a layer and its sublayers.
    static void recordTree(const Layer& layer, double scale);
};

}  // namespace tk
