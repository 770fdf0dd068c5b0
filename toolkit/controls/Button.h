#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/controls/AttributedText.h"
#include "toolkit/controls/Control.h"
#include "toolkit/controls/Image.h"
#include "toolkit/controls/ImageView.h"
#include "toolkit/controls/Label.h"

namespace tk {

enum class ButtonType {
    // Draws exactly what it is given.
    Custom,
    // Title in the tint colour, dimmed while pressed.
    System,
};

// A control showing a background image over its whole bounds, and an image
// and a title side by side in the middle of its content area. Titles,
// colours and images are set per state; a state without its own value
// shows the normal state's.
class Button : public Control {
  public:
    explicit Button(ButtonType type = ButtonType::Custom);
    explicit Button(const Rect& frame, ButtonType type = ButtonType::Custom);
    static std::shared_ptr<Button> buttonWithType(ButtonType type);

    void setTitle(std::optional<std::string> title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state);
    std::optional<Color> titleColorForState(unsigned state) const;
    // Takes the place of the plain title in its state.
    void setAttributedTitle(std::optional<AttributedText> title, unsigned state);
    std::optional<AttributedText> attributedTitleForState(unsigned state) const;
    void setImage(ImageRef image, unsigned state);
    ImageRef imageForState(unsigned state) const;
    void setBackgroundImage(ImageRef image, unsigned state);
    ImageRef backgroundImageForState(unsigned state) const;

    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    ImageRef currentImage() const { return imageForState(state()); }
    ImageRef currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The content area is the bounds inset by contentEdgeInsets; the image
    // and title rectangles are then inset by their own insets.
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }

    // Made on first use, as the toolkit the app was written for does: the
    // app styles them (the image view's content mode, the label's font).
    const std::shared_ptr<ImageView>& imageView();
    const std::shared_ptr<Label>& titleLabel();
    // How the background image fills the bounds.
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);

    // Where the image and title go for the current state.
    Rect imageRectForContentRect(const Rect& content) const;
    Rect titleRectForContentRect(const Rect& content) const;
    Rect contentRectForBounds(const Rect& bounds) const;

    Size intrinsicContentSize() const override;
    void sizeToFit();

    void layoutSubviews() override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    std::optional<std::string> displayedImageName() const override;
    void setTintColor(std::optional<Color> color) override;

  protected:
    void stateDidChange() override;
    void tintColorDidChange() override;

  private:
    template <class T>
    static std::optional<T> lookup(const std::map<unsigned, T>& values, unsigned state);
    void refresh();
    Size imageSize() const;
    Size titleSize() const;
    std::optional<AttributedText> currentAttributedTitle() const;

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, AttributedText> attributedTitles_;
    std::map<unsigned, ImageRef> images_;
    std::map<unsigned, ImageRef> backgrounds_;
    EdgeInsets contentInsets_;
    EdgeInsets imageInsets_;
    EdgeInsets titleInsets_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    Size drawnSize_{-1, -1};
};

}  // namespace tk
