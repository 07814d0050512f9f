#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wordsky {

/// The colour bitmaps of an emoji font with CBDT/CBLC tables (the Noto colour emoji font).
///
/// Pictures are the font's own PNG images of its largest bitmap strike, handed out byte for byte,
/// so they keep the font's pixels (136 x 128 for the Noto font) and its transparent background:
/// nothing is scaled or re-encoded.
class EmojiFont {
  public:
    /// Reads the font file. Throws std::runtime_error when the file is missing or has no colour
    /// bitmap tables.
    explicit EmojiFont(const std::filesystem::path& file);

    /// The PNG image of the glyph of one code point, or nullopt when the font maps the code point
    /// to no colour bitmap.
    std::optional<std::string> png(char32_t codePoint) const;

    /// Pixels per em of the strike the pictures come from.
    int strikePpem() const { return strikePpem_; }

    /// The font file's bytes, e.g. to key a cache on them.
    const std::string& bytes() const { return bytes_; }

  private:
    std::optional<std::uint32_t> glyphOf(char32_t codePoint) const;
    std::optional<std::string> bitmapOf(std::uint32_t glyph) const;

    std::string bytes_;
    std::size_t cmap12_ = 0;        // offset of the format 12 cmap subtable
    std::size_t cblc_ = 0;          // offset of the CBLC table
    std::size_t cbdt_ = 0;          // offset of the CBDT table
    std::size_t strikeRecord_ = 0;  // offset of the chosen BitmapSize record
    int strikePpem_ = 0;
};

}  // namespace wordsky
