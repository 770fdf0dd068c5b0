#pragma once

// Reading places and texts out of the headless runner's view tree, and
// writing them back into commands.

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace zimble::testing {

// A node's frame in screen points.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
};

inline Box box(const nlohmann::json& node) {
    const auto& f = node["frame"];
    return {f[0].get<double>(), f[1].get<double>(), f[2].get<double>(), f[3].get<double>()};
}

// "X Y" for a command.
inline std::string at(double x, double y) {
    std::ostringstream s;
    s << std::lround(x) << " " << std::lround(y);
    return s.str();
}

// The text a node shows, or "".
inline std::string textOf(const nlohmann::json& node) {
    auto it = node.find("text");
    return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The first node, depth first, that shows `text`; it points into `tree`.
inline const nlohmann::json* nodeWithText(const nlohmann::json& tree, const std::string& text) {
    if (textOf(tree) == text)
        return &tree;
    auto children = tree.find("children");
    if (children == tree.end() || !children->is_array())
        return nullptr;
    for (const auto& child : *children)
        if (const nlohmann::json* found = nodeWithText(child, text))
            return found;
    return nullptr;
}

}  // namespace zimble::testing
