/*
 * Turns the text attributes of a template element into typed values. The readers share one lookup
 * that marks the attribute as used; an absent attribute yields the fallback or an empty result.
 * Text that does not parse as a whole raises a TemplateError naming the attribute, while plain
 * strings and lists accept anything. Operation bindings are also checked against the operation
 * table. The list of unused names is meaningful only after the element's readers have run.
 */
#include "engine/properties.h"

#include <charconv>
#include <sstream>

namespace wordsky {
namespace {

// The parse must reach the end of the text, so "1.5px" throws instead of giving 1.5. from_chars
// also ignores the locale and refuses leading spaces and a plus sign.
float parseFloat(const std::string& key, const std::string& text) {
    float v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end)
        throw TemplateError("attribute " + key + "=\"" + text + "\" is not a number");
    return v;
}

// Splits at commas and trims spaces, so "1, 2" gives {1, 2}. A blank part, as in "1,,2", throws;
// empty text gives no numbers, and a trailing comma adds none.
std::vector<float> parseFloats(const std::string& key, const std::string& text) {
    std::vector<float> out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ',')) {
        const auto b = part.find_first_not_of(' ');
        const auto e = part.find_last_not_of(' ');
        out.push_back(parseFloat(key, b == std::string::npos ? "" : part.substr(b, e - b + 1)));
    }
    return out;
}

}  // namespace

// The pointer leads into `values_`, so nothing is copied; null means absent. The mark is set
// before the caller parses the text.
const std::string* Properties::take(const std::string& key) {
    auto it = values_.find(key);
    if (it == values_.end()) return nullptr;
    used_.insert(key);
    return &it->second;
}

std::string Properties::string(const std::string& key, const std::string& fallback) {
    const auto* v = take(key);
    return v ? *v : fallback;
}

float Properties::number(const std::string& key, float fallback) {
    const auto* v = take(key);
    return v ? parseFloat(key, *v) : fallback;
}

// Only a complete integer passes: "3.0" throws because the parse stops at the dot.
int Properties::integer(const std::string& key, int fallback) {
    const auto* v = take(key);
    if (!v) return fallback;
    int out = 0;
    const char* end = v->data() + v->size();
    auto [ptr, ec] = std::from_chars(v->data(), end, out);
    if (ec != std::errc() || ptr != end)
        throw TemplateError("attribute " + key + "=\"" + *v + "\" is not an integer");
    return out;
}

bool Properties::boolean(const std::string& key, bool fallback) {
    const auto* v = take(key);
    if (!v) return fallback;
    if (*v == "true" || *v == "1") return true;
    if (*v == "false" || *v == "0") return false;
    throw TemplateError("attribute " + key + "=\"" + *v + "\" is not true or false");
}

Vec2 Properties::vec2(const std::string& key, Vec2 fallback) {
    const auto* v = take(key);
    if (!v) return fallback;
    auto f = parseFloats(key, *v);
    // A single number serves both axes: "2" gives {2, 2}.
    if (f.size() == 1) return {f[0], f[0]};
    if (f.size() != 2)
        throw TemplateError("attribute " + key + "=\"" + *v + "\" needs two numbers");
    return {f[0], f[1]};
}

Vec3 Properties::vec3(const std::string& key, Vec3 fallback) {
    const auto* v = take(key);
    if (!v) return fallback;
    auto f = parseFloats(key, *v);
    if (f.size() == 1) return {f[0], f[0], f[0]};
    // Two numbers keep the fallback's z: "1,2" with a fallback z of 5 gives {1, 2, 5}. A single
    // number sets z as well.
    if (f.size() == 2) return {f[0], f[1], fallback.z};
    if (f.size() != 3)
        throw TemplateError("attribute " + key + "=\"" + *v + "\" needs two or three numbers");
    return {f[0], f[1], f[2]};
}

std::optional<Color> Properties::parseColor(const std::string& text) {
    static const std::map<std::string, Color> named{
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
        {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.647f, 0, 1}},   {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"clear", {0, 0, 0, 0}},
        {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}}};
    // Names match exactly, including case, so "White" is not found.
    if (auto it = named.find(text); it != named.end()) return it->second;
    if (text.size() < 2 || text[0] != '#') return std::nullopt;
    std::string hex = text.substr(1);
    // The short form doubles each digit: "#F80" becomes "FF8800". A fourth digit carries alpha.
    if (hex.size() == 3 || hex.size() == 4) {
        std::string wide;
        for (char c : hex) wide += std::string(2, c);
        hex = wide;
    }
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Alpha stays 1 when only six digits are given.
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        unsigned byte = 0;
        const char* first = hex.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, byte, 16);
        // Both characters must be hex digits; "1G" stops after the first and is rejected.
        if (error != std::errc() || end != first + 2) return std::nullopt;
        ch[i] = static_cast<float>(byte) / 255.0f;
    }
    return Color{ch[0], ch[1], ch[2], ch[3]};
}

Color Properties::color(const std::string& key, Color fallback) {
    const auto* v = take(key);
    if (!v) return fallback;
    auto c = parseColor(*v);
    if (!c) throw TemplateError("attribute " + key + "=\"" + *v + "\" is not a colour");
    return *c;
}

std::vector<std::string> Properties::list(const std::string& key) {
    std::vector<std::string> out;
    const auto* v = take(key);
    if (!v) return out;
    // Empty parts between separators are kept, so "a||b" gives three entries, but a trailing
    // separator adds none.
    std::stringstream ss(*v);
    std::string part;
    while (std::getline(ss, part, '|')) out.push_back(part);
    return out;
}

OperationRef Properties::operation(const std::string& key) {
    const auto* v = take(key);
    // An empty binding means the same as an absent one, though it is marked as used.
    if (!v || v->empty()) return {};
    OperationRef ref = OperationRef::parse(*v);
    // Without a table, any non-empty binding is refused. The name is settled first, so the
    // argument is checked only for a known operation.
    if (!operations_ || !operations_->has(ref.name)) {
        throw TemplateError("unknown operation \"" + ref.name + "\" in " + key);
    }
    if (const auto error = operations_->argumentError(ref.name, ref.argument); !error.empty()) {
        throw TemplateError(error + " in " + key);
    }
    return ref;
}

std::vector<std::string> Properties::unused() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : values_) {
        if (!used_.contains(k)) out.push_back(k);
    }
    return out;
}

}  // namespace wordsky
