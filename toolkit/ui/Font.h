#pragma once

#include <memory>
#include <string>

namespace tk {

namespace render {
class FontFace;
}

// A font by name and size. Names are the app's font resources
// ("Rubik-Bold" is resources/fonts/Rubik-Bold.woff2); the system font is the
// renderer's default face. A name with no file falls back to the default.
class Font {
  public:
    Font() = default;
    static Font named(const std::string& name, double pointSize);
    static Font systemFont(double pointSize);
    static Font boldSystemFont(double pointSize);

    const std::string& name() const { return name_; }
    double pointSize() const { return pointSize_; }
    Font withSize(double pointSize) const;

    // The opened face, cached by the renderer.
    std::shared_ptr<render::FontFace> face() const;
    // The font file this name resolves to, or "" for the default face.
    std::string filePath() const;

    friend bool operator==(const Font&, const Font&) = default;

  private:
    std::string name_;
    double pointSize_ = 17;
    bool bold_ = false;
};

}  // namespace tk
