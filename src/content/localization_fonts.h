#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordsky {

/// Font resources of the plain text labels.
inline constexpr std::string_view kLabelFontDefault = "Fonts/Righteous";
inline constexpr std::string_view kLabelFontArabic = "Fonts/MarkaziText-Regular";
inline constexpr std::string_view kLabelFontAzerbaijani = "Fonts/Manuale-Regular";

/// The font resource of a plain text label for a native language index: Arabic (9)
/// "Fonts/MarkaziText-Regular", Azerbaijani (6) "Fonts/Manuale-Regular", every other value
/// (out-of-range ones too) "Fonts/Righteous".
std::string_view labelFontResource(int nativeLanguage);

/// The installed face that serves a font resource.
struct FontFace {
    std::string resource;  ///< resource path, e.g. "Fonts/Righteous"
    std::string family;    ///< font family as the font system names it, e.g. "Comfortaa"
    std::string style;     ///< style name, e.g. "Regular"
    std::string file;      ///< where the face is installed, absolute path
};

/// The font mapping file ("Fonts/fonts.xml"): resource name → installed face.
///   <Fonts> <Font resource="Fonts/Righteous" family="Comfortaa" style="Regular"
///                 file="/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf"/> </Fonts>
class FontMap {
  public:
    /// Parses the mapping; none (reason in `error`) for a document that is not XML, has no
    /// "Fonts" root, or has a "Font" without "resource" or "family", or a resource twice.
    static std::optional<FontMap> parse(std::string_view xml, std::string* error = nullptr);
    /// Reads and parses the file; none when it cannot be read or does not parse.
    static std::optional<FontMap> load(const std::filesystem::path& file,
                                       std::string* error = nullptr);

    /// The face of a resource, or nullptr when the mapping does not name it.
    const FontFace* find(std::string_view resource) const;
    /// Every face in file order.
    const std::vector<FontFace>& faces() const { return faces_; }

  private:
    std::vector<FontFace> faces_;
};

}  // namespace wordsky
