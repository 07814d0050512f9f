#pragma once

#include <map>
#include <string>

namespace wordsky {

class Resources;

/// Maps the game's font resources ("Fonts/Righteous") to font families that the font
/// system (fontconfig) knows. The mapping comes from the resource "Fonts/fonts" when it is
/// present, else from the built-in table; either way it lives here and only here.
class FontResolver {
  public:
    /// Uses the built-in table only.
    FontResolver();
    /// Reads "Fonts/fonts" through `resources`; a missing or broken file keeps the built-in
    /// table (and logs once).
    explicit FontResolver(Resources& resources);

    /// The Pango family list for `resource`: its face first, then the fallbacks that cover
    /// scripts the face lacks. Emoji come from fontconfig's own fallback: naming the colour
    /// emoji font here makes Pango draw digits and spaces with it, since it holds both for
    /// its keycap sequences. An unknown resource gets the default face.
    std::string families(const std::string& resource) const;
    /// The face alone ("Comfortaa"), or the default face for an unknown resource.
    std::string family(const std::string& resource) const;

    /// The families tried after the mapped face, in order.
    static constexpr const char* kFallbacks = "Noto Sans, Noto Naskh Arabic";
    /// The face of unknown resources: the one of "Fonts/Righteous".
    static constexpr const char* kDefaultResource = "Fonts/Righteous";

  private:
    bool parse(const std::string& xml);

    std::map<std::string, std::string> families_;
};

}  // namespace wordsky
