/*
 * Finds the PNG picture of a code point inside a font file held whole in memory. The constructor
 * reads the file and records where the needed tables, the format 12 character map and the largest
 * strike begin; the const lookups rely on those offsets. A lookup goes from code point to glyph
 * number, then from glyph number to the bytes of its image. Numbers are read through one
 * bounds-checked reader, which throws when an offset leaves the file.
 */
#include "content/words_emoji_font.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wordsky {
namespace {

// Big-endian reads with bounds checks: a damaged font must fail, not read past its end.
std::uint32_t readU(const std::string& bytes, std::size_t offset, int size) {
    if (offset + static_cast<std::size_t>(size) > bytes.size()) {
        throw std::runtime_error("emoji font: offset outside the file");
    }
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value =
            (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}
std::uint32_t u32(const std::string& b, std::size_t o) {
    return readU(b, o, 4);
}
std::uint32_t u16(const std::string& b, std::size_t o) {
    return readU(b, o, 2);
}
std::uint32_t u8(const std::string& b, std::size_t o) {
    return readU(b, o, 1);
}

// The table directory starts at byte 12 with 16-byte records, the tag first and the file offset 8
// bytes in; record 2, for example, is at 12 + 32 = 44.
std::optional<std::size_t> findTable(const std::string& bytes, std::string_view tag) {
    const std::uint32_t tables = u16(bytes, 4);
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
        if (bytes.compare(record, 4, tag) == 0) return u32(bytes, record + 8);
    }
    return std::nullopt;
}

}  // namespace

EmojiFont::EmojiFont(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the emoji font " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    bytes_ = content.str();

    const auto cmap = findTable(bytes_, "cmap");
    const auto cblc = findTable(bytes_, "CBLC");
    const auto cbdt = findTable(bytes_, "CBDT");
    if (!cmap || !cblc || !cbdt) {
        throw std::runtime_error(file.string() + " has no colour bitmap (CBDT/CBLC) tables");
    }
    cblc_ = *cblc;
    cbdt_ = *cbdt;

    const std::uint32_t encodings = u16(bytes_, *cmap + 2);
    for (std::uint32_t i = 0; i < encodings && cmap12_ == 0; ++i) {
        // Encoding records are 8 bytes each after a 4-byte header. Their last four bytes hold the
        // subtable's offset, counted from the start of cmap and not of the file. The loop ends at
        // the first format 12 subtable.
        const std::size_t subtable = *cmap + u32(bytes_, *cmap + 4 + 8 * i + 4);
        if (u16(bytes_, subtable) == 12) cmap12_ = subtable;
    }
    if (cmap12_ == 0) throw std::runtime_error(file.string() + " has no full-Unicode cmap");

    const std::uint32_t strikes = u32(bytes_, cblc_ + 4);
    for (std::uint32_t i = 0; i < strikes; ++i) {
        const std::size_t record = cblc_ + 8 + 48 * static_cast<std::size_t>(i);
        const int ppem = static_cast<int>(u8(bytes_, record + 45));
        // The strict comparison keeps the first of several strikes with the same size. A size of 0
        // is never chosen, so 0 can mean that no strike was found.
        if (ppem > strikePpem_) {
            strikePpem_ = ppem;
            strikeRecord_ = record;
        }
    }
    if (strikePpem_ == 0) throw std::runtime_error(file.string() + " has no bitmap strike");
}

std::optional<std::string> EmojiFont::png(char32_t codePoint) const {
    const auto glyph = glyphOf(codePoint);
    if (!glyph) return std::nullopt;
    return bitmapOf(*glyph);
}

std::optional<std::uint32_t> EmojiFont::glyphOf(char32_t codePoint) const {
    const std::uint32_t groups = u32(bytes_, cmap12_ + 12);
    for (std::uint32_t i = 0; i < groups; ++i) {
        const std::size_t group = cmap12_ + 16 + 12 * static_cast<std::size_t>(i);
        const std::uint32_t first = u32(bytes_, group);
        const std::uint32_t last = u32(bytes_, group + 4);
        if (codePoint < first || codePoint > last) continue;
        // Glyph numbers run in step with code points inside a group: if the group starts at
        // 0x1F600 with glyph 100, code point 0x1F603 gives 103.
        return u32(bytes_, group + 8) + (codePoint - first);
    }
    return std::nullopt;
}

std::optional<std::string> EmojiFont::bitmapOf(std::uint32_t glyph) const {
    // The bases differ: this array's offset counts from CBLC, a subtable's from the array, and the
    // image data's from CBDT.
    const std::size_t array = cblc_ + u32(bytes_, strikeRecord_);
    const std::uint32_t subtables = u32(bytes_, strikeRecord_ + 8);
    for (std::uint32_t i = 0; i < subtables; ++i) {
        const std::size_t entry = array + 8 * static_cast<std::size_t>(i);
        const std::uint32_t first = u16(bytes_, entry);
        const std::uint32_t last = u16(bytes_, entry + 2);
        if (glyph < first || glyph > last) continue;
        const std::size_t subtable = array + u32(bytes_, entry + 4);
        const std::uint32_t indexFormat = u16(bytes_, subtable);
        const std::uint32_t imageFormat = u16(bytes_, subtable + 2);
        const std::size_t imageData = cbdt_ + u32(bytes_, subtable + 4);
        std::size_t begin = 0;
        std::size_t end = 0;
        const std::uint32_t index = glyph - first;
        // A glyph's image ends where the next one begins, so two neighbouring offsets are read.
        // For index 2, format 1 reads 4-byte offsets at 16 and 20 of the subtable, format 3 reads
        // 2-byte ones at 12 and 14.
        if (indexFormat == 1) {
            begin = u32(bytes_, subtable + 8 + 4 * index);
            end = u32(bytes_, subtable + 8 + 4 * (index + 1));
        } else if (indexFormat == 3) {
            begin = u16(bytes_, subtable + 8 + 2 * index);
            end = u16(bytes_, subtable + 8 + 2 * (index + 1));
        } else {
            throw std::runtime_error("emoji font: unsupported bitmap index format " +
                                     std::to_string(indexFormat));
        }
        // Equal offsets mean that the range covers the glyph but holds no image for it.
        if (end <= begin) return std::nullopt;
        std::size_t png = imageData + begin;
        if (imageFormat == 17) {
            png += 5;  // small glyph metrics
        } else if (imageFormat == 18) {
            png += 8;  // big glyph metrics
        } else if (imageFormat != 19) {
            throw std::runtime_error("emoji font: unsupported bitmap image format " +
                                     std::to_string(imageFormat));
        }
        const std::uint32_t length = u32(bytes_, png);
        // substr would quietly shorten a picture that runs past the end, so the length is checked
        // first.
        if (png + 4 + length > bytes_.size())
            throw std::runtime_error("emoji font: bitmap outside the file");
        return bytes_.substr(png + 4, length);
    }
    return std::nullopt;
}

}  // namespace wordsky
