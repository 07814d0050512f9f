#include "server/vision/picture_matcher.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace wordsky::server {

namespace {

constexpr int kMaxSide = 8192;

using SurfacePtr = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

SurfacePtr decode(std::string_view bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return {nullptr, SDL_FreeSurface};
    SurfacePtr loaded(IMG_Load_RW(rw, 1), SDL_FreeSurface);
    if (!loaded) return {nullptr, SDL_FreeSurface};
    if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > kMaxSide || loaded->h > kMaxSide) {
        return {nullptr, SDL_FreeSurface};
    }
    return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0),
                      SDL_FreeSurface);
}

bool isPngOrJpeg(std::string_view bytes) {
    static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G'};
    if (bytes.size() < 4) return false;
    auto b = reinterpret_cast<const unsigned char*>(bytes.data());
    bool png = std::equal(std::begin(kPng), std::end(kPng), b);
    bool jpeg = b[0] == 0xFF && b[1] == 0xD8;
    return png || jpeg;
}

std::uint32_t bigEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// Reads the declared size from the file header, so that a small file declaring a vast picture
// is refused before the decoder allocates for it.
std::optional<std::pair<std::uint32_t, std::uint32_t>> declaredSize(std::string_view bytes) {
    auto b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (b[0] == 0x89) {
        if (n < 24) return std::nullopt;
        return std::pair{bigEndian(b + 16, 4), bigEndian(b + 20, 4)};
    }
    std::size_t i = 2;
    while (i + 9 < n) {
        if (b[i] != 0xFF) return std::nullopt;
        unsigned char marker = b[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        std::uint32_t length = bigEndian(b + i + 2, 2);
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) return std::pair{bigEndian(b + i + 7, 2), bigEndian(b + i + 5, 2)};
        if (length < 2) return std::nullopt;
        i += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Thumbnail> PictureMatcher::thumbnailOf(std::string_view bytes) {
    // Only the two formats pictures and photos come in; SDL_image would try many more.
    if (!isPngOrJpeg(bytes) || bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return std::nullopt;
    auto size = declaredSize(bytes);
    if (!size || size->first == 0 || size->second == 0 || size->first > kMaxSide ||
        size->second > kMaxSide) {
        return std::nullopt;
    }
    SurfacePtr surface = decode(bytes);
    if (!surface) return std::nullopt;
    const int w = surface->w;
    const int h = surface->h;
    const int side = Thumbnail::kSide;
    std::array<double, side * side * 3> sums{};
    std::array<int, side * side> counts{};
    if (SDL_LockSurface(surface.get()) != 0) return std::nullopt;
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const unsigned char*>(surface->pixels) +
                          static_cast<std::ptrdiff_t>(y) * surface->pitch;
        int cy = y * side / h;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row + x * 4;
            double alpha = p[3] / 255.0;
            int cell = cy * side + x * side / w;
            for (int c = 0; c < 3; ++c) {
                // Transparent parts of a word picture show as white, like a picture on a page.
                sums[static_cast<std::size_t>(cell * 3 + c)] +=
                    (p[c] / 255.0) * alpha + (1.0 - alpha);
            }
            ++counts[static_cast<std::size_t>(cell)];
        }
    }
    SDL_UnlockSurface(surface.get());
    Thumbnail t;
    for (std::size_t cell = 0; cell < counts.size(); ++cell) {
        for (std::size_t c = 0; c < 3; ++c) {
            double n = counts[cell] > 0 ? counts[cell] : 1;
            t.cells[cell * 3 + c] =
                static_cast<float>(counts[cell] > 0 ? sums[cell * 3 + c] / n : 1.0);
        }
    }
    return t;
}

void PictureMatcher::add(int wordId, const Thumbnail& thumbnail) {
    pictures_.emplace_back(wordId, thumbnail);
}

std::vector<PictureMatch> PictureMatcher::nearest(const Thumbnail& photo, std::size_t count) const {
    std::vector<PictureMatch> all;
    all.reserve(pictures_.size());
    for (const auto& [wordId, picture] : pictures_) {
        double sum = 0;
        for (std::size_t i = 0; i < picture.cells.size(); ++i) {
            double d = picture.cells[i] - photo.cells[i];
            sum += d * d;
        }
        all.push_back({wordId, static_cast<float>(
                                   std::sqrt(sum / static_cast<double>(picture.cells.size())))});
    }
    std::sort(all.begin(), all.end(), [](const PictureMatch& a, const PictureMatch& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.wordId < b.wordId;
    });
    if (all.size() > count) all.resize(count);
    return all;
}

}  // namespace wordsky::server
