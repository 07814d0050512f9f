/*
 * Translates font resource names into font family names through a table that starts with built-in
 * entries and may be extended or overridden from an XML resource during construction. Afterwards
 * the table is only read.
 */
#include "engine/render/font_resolver.h"

#include <pugixml.hpp>

#include "engine/log.h"
#include "engine/resources.h"

namespace wordsky {
namespace {

std::map<std::string, std::string> builtInFamilies() {
    return {{"Fonts/Righteous", "Comfortaa"},
            {"Fonts/MarkaziText-Regular", "Noto Naskh Arabic"},
            {"Fonts/Manuale-Regular", "Noto Serif"}};
}

}  // namespace

FontResolver::FontResolver() : families_(builtInFamilies()) {}

FontResolver::FontResolver(Resources& resources) : families_(builtInFamilies()) {
    const auto xml = resources.text("Fonts/fonts");
    if (!xml) return;
    if (!parse(*xml))
        warnOnce("fonts.xml", "Fonts/fonts.xml cannot be read; using the built-in font table");
}

bool FontResolver::parse(const std::string& xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) return false;
    const auto root = doc.child("Fonts");
    if (!root) return false;
    // Entries are gathered apart, so a bad one later in the file leaves `families_` untouched. A
    // resource named twice takes its last family.
    std::map<std::string, std::string> read;
    for (const auto& font : root.children("Font")) {
        const std::string resource = font.attribute("resource").value();
        const std::string family = font.attribute("family").value();
        // A missing attribute reads as empty text, so one incomplete Font element rejects the
        // whole file.
        if (resource.empty() || family.empty()) return false;
        read[resource] = family;
    }
    // Entries the file does not name keep their built-in face.
    for (auto& [resource, family] : read) families_[resource] = family;
    return true;
}

std::string FontResolver::family(const std::string& resource) const {
    if (auto it = families_.find(resource); it != families_.end()) return it->second;
    // The built-in table holds this key and parse() removes none, but a file may change its face;
    // unknown resources then follow.
    if (auto it = families_.find(kDefaultResource); it != families_.end()) return it->second;
    return "Sans";
}

std::string FontResolver::families(const std::string& resource) const {
    return family(resource) + ", " + kFallbacks;
}

}  // namespace wordsky
