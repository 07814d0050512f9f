// The decoding of an uploaded photo (JPEG or PNG) into the small picture the recogniser reads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "server/vision/picture_matcher.h"
#include "server/vision/thumbnail.h"

using namespace wordsky::server;

// Decodes arbitrary bytes as a photo and holds a returned thumbnail to its size and value limits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    auto thumbnail =
        PictureMatcher::thumbnailOf(std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (!thumbnail) return 0;
    FUZZ_CHECK(thumbnail->width > 0 && thumbnail->height > 0);
    FUZZ_CHECK(thumbnail->width <= Thumbnail::kMaxSide && thumbnail->height <= Thumbnail::kMaxSide);
    // Three floats per pixel: 2 by 3 pixels need 18. Casting the first factor makes the whole
    // product std::size_t.
    FUZZ_CHECK(thumbnail->rgb.size() ==
               static_cast<std::size_t>(thumbnail->width) * thumbnail->height * 3);
    // A NaN fails both comparisons, so it is caught too.
    for (float value : thumbnail->rgb) FUZZ_CHECK(value >= 0.0f && value <= 1.0f);
    return 0;
}
