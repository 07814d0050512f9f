#include "content/localization_case.h"

#include <array>
#include <cstdint>
#include <optional>

#include "content/language_index.h"
#include "content/utf8.h"

namespace wordsky {
namespace {

// Lower-case letters first..last whose upper case lies `delta` code points away.
struct OffsetBlock {
    char32_t first;
    char32_t last;
    std::int32_t delta;
};

constexpr std::array<OffsetBlock, 5> kOffsetBlocks{{
    {0x0061, 0x007A, -32},  // a-z
    {0x00E0, 0x00FE, -32},  // à-þ (÷ excluded below)
    {0x0430, 0x044F, -32},  // а-я
    {0x0450, 0x045F, -80},  // ѐ-џ (ё, є, і, ї ...)
    {0xFF41, 0xFF5A, -32},  // full-width a-z
}};

// Ranges of adjacent upper/lower pairs; `upperIsEven` tells which of the two is upper case.
struct PairRange {
    char32_t first;
    char32_t last;
    bool upperIsEven;
};

constexpr std::array<PairRange, 16> kPairRanges{{
    {0x0100, 0x012F, true},   // Ā ā ... Į į
    {0x0132, 0x0137, true},   // Ĳ ĳ ... Ķ ķ
    {0x0139, 0x0148, false},  // Ĺ ĺ ... Ň ň
    {0x014A, 0x0177, true},   // Ŋ ŋ ... Ş ş ... Ŷ ŷ
    {0x0179, 0x017E, false},  // Ź ź ... Ž ž
    {0x01CD, 0x01DC, false},  // Ǎ ǎ ... Ǜ ǜ
    {0x01DE, 0x01EF, true},   // Ǟ ǟ ... Ǯ ǯ
    {0x01F4, 0x01F5, true},   // Ǵ ǵ
    {0x01F8, 0x021F, true},   // Ǹ ǹ ... Ș ș Ț ț ... Ȟ ȟ
    {0x0222, 0x0233, true},   // Ȣ ȣ ... Ȳ ȳ
    {0x0460, 0x0481, true},   // Ѡ ѡ ... Ҁ ҁ
    {0x048A, 0x04BF, true},   // Ҋ ҋ ... Ґ ґ ... Ҿ ҿ
    {0x04C1, 0x04CE, false},  // Ӂ ӂ ... Ӎ ӎ
    {0x04D0, 0x052F, true},   // Ӑ ӑ ... ԯ
    {0x1E00, 0x1E95, true},   // Ḁ ḁ ... Ẕ ẕ
    {0x1EA0, 0x1EFF, true},   // Ạ ạ ... (Vietnamese)
}};

// Single letters whose case partner lies elsewhere. `twoWay` false: only lower → upper.
struct LetterPair {
    char32_t lower;
    char32_t upper;
    bool twoWay;
};

constexpr std::array<LetterPair, 7> kLetterPairs{{
    {0x00FF, 0x0178, true},   // ÿ Ÿ
    {0x0259, 0x018F, true},   // ə Ə
    {0x01DD, 0x018E, true},   // ǝ Ǝ
    {0x04CF, 0x04C0, true},   // ӏ Ӏ
    {0x00B5, 0x039C, false},  // micro sign → Greek capital mu
    {0x017F, 0x0053, false},  // long s → S
    {0x0131, 0x0049, false},  // dotless ı → I
}};

constexpr char32_t kDottedCapitalI = 0x0130;
constexpr char32_t kDotlessSmallI = 0x0131;
constexpr char32_t kCombiningDotAbove = 0x0307;
constexpr char32_t kSharpS = 0x00DF;
constexpr char32_t kCapitalSharpS = 0x1E9E;
constexpr char32_t kApostropheN = 0x0149;

bool isPairUpper(const PairRange& range, char32_t c) {
    return ((c % 2) == 0) == range.upperIsEven;
}

bool inRange(const PairRange& range, char32_t c) {
    return c >= range.first && c <= range.last;
}

char32_t simpleUpper(char32_t c) {
    for (const auto& block : kOffsetBlocks) {
        if (c >= block.first && c <= block.last && c != 0x00F7) {
            return static_cast<char32_t>(static_cast<std::int32_t>(c) + block.delta);
        }
    }
    for (const auto& range : kPairRanges) {
        if (inRange(range, c) && !isPairUpper(range, c)) return c - 1;
    }
    for (const auto& pair : kLetterPairs) {
        if (pair.lower == c) return pair.upper;
    }
    return c;
}

char32_t simpleLower(char32_t c) {
    for (const auto& block : kOffsetBlocks) {
        const auto first =
            static_cast<char32_t>(static_cast<std::int32_t>(block.first) + block.delta);
        const auto last =
            static_cast<char32_t>(static_cast<std::int32_t>(block.last) + block.delta);
        if (c >= first && c <= last && c != 0x00D7) {
            return static_cast<char32_t>(static_cast<std::int32_t>(c) - block.delta);
        }
    }
    for (const auto& range : kPairRanges) {
        if (inRange(range, c) && isPairUpper(range, c)) return c + 1;
    }
    for (const auto& pair : kLetterPairs) {
        if (pair.twoWay && pair.upper == c) return pair.lower;
    }
    return c;
}

void appendUpper(std::string& out, char32_t c, bool turkic) {
    if (c == kSharpS) {
        out += "SS";
    } else if (c == kApostropheN) {
        appendUtf8(out, 0x02BC);
        out += 'N';
    } else if (c == 'i' && turkic) {
        appendUtf8(out, kDottedCapitalI);
    } else {
        appendUtf8(out, simpleUpper(c));
    }
}

void appendLower(std::string& out, char32_t c, bool turkic) {
    if (c == kCapitalSharpS) {
        appendUtf8(out, kSharpS);
    } else if (c == kDottedCapitalI) {
        out += 'i';
        if (!turkic) appendUtf8(out, kCombiningDotAbove);
    } else if (c == 'I' && turkic) {
        appendUtf8(out, kDotlessSmallI);
    } else {
        appendUtf8(out, simpleLower(c));
    }
}

template <class AppendMapped>
std::string mapText(std::string_view text, AppendMapped appendMapped) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        const auto c = decodeUtf8At(text, i, length);
        if (c) {
            i += appendMapped(out, *c, text.substr(i + length));
        } else {
            out += text[i];
        }
        i += length;
    }
    return out;
}

}  // namespace

bool usesTurkicCasing(int language) {
    return language == kTurkish || language == kAzerbaijani;
}

std::string toUpperCase(std::string_view text, int language) {
    const bool turkic = usesTurkicCasing(language);
    return mapText(text, [turkic](std::string& out, char32_t c, std::string_view) -> std::size_t {
        appendUpper(out, c, turkic);
        return 0;
    });
}

std::string toLowerCase(std::string_view text, int language) {
    const bool turkic = usesTurkicCasing(language);
    return mapText(text,
                   [turkic](std::string& out, char32_t c, std::string_view rest) -> std::size_t {
                       // In Turkic text I followed by a combining dot above is the dotted capital,
                       // written decomposed; it lowers to plain i.
                       static constexpr std::string_view kDotAbove = "\u0307";
                       if (turkic && c == 'I' && rest.starts_with(kDotAbove)) {
                           out += 'i';
                           return kDotAbove.size();
                       }
                       appendLower(out, c, turkic);
                       return 0;
                   });
}

}  // namespace wordsky
