/*
 * Chooses the label font resource for a native language and reads the XML mapping from resources
 * to installed faces. Loading reads the whole file into memory and hands it to the parser, which
 * yields either a complete map or none, never a partial one.
 */
#include "content/localization_fonts.h"

#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "content/language_index.h"

namespace wordsky {
namespace {

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

std::string_view labelFontResource(int nativeLanguage) {
    if (nativeLanguage == kArabic) return kLabelFontArabic;
    if (nativeLanguage == kAzerbaijani) return kLabelFontAzerbaijani;
    return kLabelFontDefault;
}

std::optional<FontMap> FontMap::parse(std::string_view xml, std::string* error) {
    pugi::xml_document document;
    const auto parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        setError(error, std::string("not XML: ") + parsed.description());
        return std::nullopt;
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "Fonts") {
        setError(error, "the root element is not \"Fonts\"");
        return std::nullopt;
    }
    FontMap map;
    for (const auto& font : root.children("Font")) {
        // A missing attribute reads as an empty string, so the check below treats absent and empty
        // alike. A missing style becomes "Regular", and a missing file is accepted as empty.
        FontFace face{font.attribute("resource").value(), font.attribute("family").value(),
                      font.attribute("style").as_string("Regular"), font.attribute("file").value()};
        if (face.resource.empty() || face.family.empty()) {
            setError(error, "a \"Font\" without \"resource\" or \"family\"");
            return std::nullopt;
        }
        // Searches the map built so far, which keeps resource names unique and lets find stop at
        // its first match.
        if (map.find(face.resource)) {
            setError(error, "resource " + face.resource + " is mapped twice");
            return std::nullopt;
        }
        map.faces_.push_back(std::move(face));
    }
    return map;
}

std::optional<FontMap> FontMap::load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file passes this check, because the failed insertion marks the output stream, and
    // is then rejected by parse.
    if (!in) {
        setError(error, "cannot read " + file.string());
        return std::nullopt;
    }
    return parse(text.str(), error);
}

// The pointer refers into this map's own vector, so it must not outlive the map.
const FontFace* FontMap::find(std::string_view resource) const {
    for (const auto& face : faces_) {
        if (face.resource == resource) return &face;
    }
    return nullptr;
}

}  // namespace wordsky
