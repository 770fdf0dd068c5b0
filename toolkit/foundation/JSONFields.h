#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tk {

// Fields of a JSON object read without throwing (nlohmann's value() and get()
// throw on a field of another type): nothing when the value is not an object,
// the field is missing or it holds another type.
inline const nlohmann::json* jsonField(const nlohmann::json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

inline std::optional<std::string> jsonText(const nlohmann::json& object, const char* name) {
    const auto* f = jsonField(object, name);
    if (!f || !f->is_string())
        return std::nullopt;
    return f->get<std::string>();
}

inline std::optional<double> jsonNumber(const nlohmann::json& object, const char* name) {
    const auto* f = jsonField(object, name);
    if (!f || !f->is_number())
        return std::nullopt;
    return f->get<double>();
}

inline std::optional<bool> jsonBoolean(const nlohmann::json& object, const char* name) {
    const auto* f = jsonField(object, name);
    if (!f || !f->is_boolean())
        return std::nullopt;
    return f->get<bool>();
}

}  // namespace tk
