#pragma once

namespace tk {

enum class ImpactFeedbackStyle { Light, Medium, Heavy, Soft, Rigid };

// A short tap of the haptic motor, its strength and length set by the
// style. Reported as a "haptic" event with the style's name.
class ImpactFeedbackGenerator {
  public:
    explicit ImpactFeedbackGenerator(ImpactFeedbackStyle style = ImpactFeedbackStyle::Medium)
        : style_(style) {}

    // Opens the haptic device ahead of the first tap.
    void prepare();
    void impactOccurred();

    ImpactFeedbackStyle style() const { return style_; }
    static const char* styleName(ImpactFeedbackStyle style);

  private:
    ImpactFeedbackStyle style_;
};

}  // namespace tk
