/*
 * Rewrites text as Pango markup in one pass from left to right. Plain text goes through the
 * escaping alone; rich text also has its known tags translated. A stack of open tags remembers,
 * for each, the markup that opens it and the markup that closes it. Closing a tag works down that
 * stack from the top, and what is left on it at the end is closed too, which keeps the output
 * balanced. A less-than sign that starts no known tag is escaped and so shows as typed.
 */
#include "engine/render/rich_text_markup.h"

#include <pango/pango.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/properties.h"

namespace wordsky {
namespace {

// Works on single bytes, which is fine for UTF-8: the bytes of a multi-byte character are all 0x80
// or above and fall through to the default.
void appendEscaped(std::string& out, char c) {
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
    }
}

struct OpenTag {
    std::string name;  ///< "color", "b", "i" or "size"
    std::string open;  ///< the Pango markup that opened it
    std::string close;
};

// Channels are rounded to 0..255, so 0.5 gives 128, written as 80. Alpha is a percentage held at 1
// or more because Pango rejects 0%. A value that is no colour gives a bare span, which still needs
// its closing tag.
std::string colorSpan(const std::string& value) {
    const auto color = Properties::parseColor(value);
    if (!color) return "<span>";
    auto channel = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    char buf[64];
    std::snprintf(
        buf, sizeof buf, "<span foreground=\"#%02X%02X%02X\" alpha=\"%d%%\">", channel(color->r),
        channel(color->g), channel(color->b),
        std::max(1, static_cast<int>(std::lround(std::clamp(color->a, 0.0f, 1.0f) * 100.0f))));
    return buf;
}

// The whole value must be a number: "24px" stops early and gives a bare span, as do zero and
// negative sizes. Size 48 at 0.5 pixels per unit becomes 48 * 0.5 * 1024 = 24576.
std::string sizeSpan(const std::string& value, float pixelsPerUnit) {
    float size = 0.0f;
    const auto* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, size);
    if (ec != std::errc() || ptr != end || !(size > 0.0f)) return "<span>";
    // Markup sizes are in 1024ths of a point; the layouts run at 72 dpi, so a point is a pixel.
    const long pangoSize = std::max(1L, std::lround(size * pixelsPerUnit * PANGO_SCALE));
    return "<span size=\"" + std::to_string(pangoSize) + "\">";
}

OpenTag makeTag(const std::string& name, const std::string& value, bool hasValue,
                float pixelsPerUnit) {
    if (name == "color") return {name, hasValue ? colorSpan(value) : "<span>", "</span>"};
    if (name == "size")
        return {name, hasValue ? sizeSpan(value, pixelsPerUnit) : "<span>", "</span>"};
    if (hasValue) return {name, "<span>", "</span>"};  // "<b=3>" is markup, but means nothing
    return {name, "<" + name + ">", "</" + name + ">"};
}

bool isKnownTag(const std::string& name) {
    return name == "color" || name == "b" || name == "i" || name == "size";
}

// Finds the innermost open tag of that name; `index` is its position plus one, so 0 means none.
// With bold then italic open, closing bold writes the italic close, the bold close, then the
// italic opening again, since Pango accepts only nested tags.
void closeTag(std::string& out, std::vector<OpenTag>& open, const std::string& name) {
    std::size_t index = open.size();
    while (index > 0 && open[index - 1].name != name) --index;
    if (index == 0) return;  // nothing to close
    for (std::size_t i = open.size(); i >= index; --i) out += open[i - 1].close;
    // Tags opened after the closed one stay in effect.
    for (std::size_t i = index; i < open.size(); ++i) out += open[i].open;
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(index - 1));
}

}  // namespace

std::string plainTextMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) appendEscaped(out, c);
    return out;
}

std::string richTextMarkup(const std::string& text, float pixelsPerUnit) {
    std::string out;
    out.reserve(text.size() + 32);
    std::vector<OpenTag> open;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const auto closeAt = text.find('>', i);
            if (closeAt != std::string::npos) {
                std::string inner = text.substr(i + 1, closeAt - i - 1);
                const bool closing = !inner.empty() && inner[0] == '/';
                if (closing) inner.erase(0, 1);
                // Without an equals sign `eq` is npos and the name is all of `inner`. A value in a
                // closing tag is ignored.
                const auto eq = inner.find('=');
                const std::string name = inner.substr(0, eq);
                if (isKnownTag(name)) {
                    if (closing) {
                        closeTag(out, open, name);
                    } else {
                        const bool hasValue = eq != std::string::npos;
                        OpenTag tag = makeTag(name, hasValue ? inner.substr(eq + 1) : "", hasValue,
                                              pixelsPerUnit);
                        out += tag.open;
                        open.push_back(std::move(tag));
                    }
                    i = closeAt + 1;
                    continue;
                }
            }
        }
        // Consumes one character even when a whole unknown tag was looked at, so a less-than sign
        // typed just before a bold tag is escaped alone and the tag is still recognised.
        appendEscaped(out, text[i++]);
    }
    // Innermost first, or the closing tags would cross.
    for (auto it = open.rbegin(); it != open.rend(); ++it) out += it->close;
    return out;
}

}  // namespace wordsky
