/*
 * Describes a font by name, size and weight, and touches files only when the face is asked for:
 * face looks up the file through filePath and hands the result to the shared rasteriser.
 */
#include "toolkit/ui/Font.h"

#include "toolkit/foundation/Bundle.h"
#include "toolkit/render/Text.h"

namespace tk {

// The name is not checked here; a missing file shows only when face is called.
Font Font::named(const std::string& name, double pointSize) {
    Font f;
    f.name_ = name;
    f.pointSize_ = pointSize;
    return f;
}

Font Font::systemFont(double pointSize) {
    Font f;
    f.pointSize_ = pointSize;
    return f;
}

Font Font::boldSystemFont(double pointSize) {
    Font f = systemFont(pointSize);
    f.bold_ = true;
    return f;
}

Font Font::withSize(double pointSize) const {
    Font f = *this;
    f.pointSize_ = pointSize;
    return f;
}

std::string Font::filePath() const {
    if (name_.empty())
        return "";
    // The order is the preference: if a name has both a woff2 and a ttf file, the woff2 is used.
    for (const char* type : {"woff2", "ttf", "otf", "woff"}) {
        std::string path = Bundle::main().pathForResource("fonts/" + name_, type);
        if (!path.empty())
            return path;
    }
    return "";
}

std::shared_ptr<render::FontFace> Font::face() const {
    // A name with no file is still passed on, so its absence is reported.
    std::string path = filePath();
    return render::TextRasterizer::shared().font(path.empty() ? name_ : path, pointSize_, bold_);
}

}  // namespace tk
