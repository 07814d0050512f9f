#include "server/vision/picture_matcher.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

namespace wordsky::server {

namespace {

/// The views of a word picture the matcher keeps: cut closer round the object, and turned.
constexpr float kViewZooms[] = {1.0f, 1.25f};
constexpr float kViewTurns[] = {-10.0f, 10.0f};
/// How much brighter than the picture a photo in bright light shows it.
constexpr float kBrightLight = 1.3f;

/// Sums the pixels of a picture into the cells of the thumbnail grid, row by row.
class Grid {
  public:
    Grid(int width, int height) : width_(width), height_(height), cellOfColumn_(width) {
        std::tie(cols_, rows_) = thumbnailSize(width, height);
        for (int x = 0; x < width; ++x) cellOfColumn_[x] = x * cols_ / width;
        const auto cells = static_cast<std::size_t>(cols_) * rows_;
        sums_.assign(cells * 4, 0.0);
        counts_.assign(cells, 0);
    }
    int width() const { return width_; }
    int height() const { return height_; }

    /// Adds the RGBA pixels of row `y` at columns first, first + step, ... (all of them unless
    /// the row comes in interlaced passes).
    void addRow(int y, const unsigned char* rgba, int first = 0, int step = 1) {
        const int rowCell = y * rows_ / height_ * cols_;
        for (int x = first; x < width_; x += step) {
            const unsigned char* p = rgba + static_cast<std::ptrdiff_t>(x) * 4;
            const auto cell = static_cast<std::size_t>(rowCell + cellOfColumn_[x]);
            double alpha = p[3] / 255.0;
            for (std::size_t c = 0; c < 3; ++c) {
                // Transparent parts of a word picture show as white, like a picture on a page.
                sums_[cell * 4 + c] += (p[c] / 255.0) * alpha + (1.0 - alpha);
            }
            sums_[cell * 4 + 3] += alpha;
            ++counts_[cell];
        }
    }

    Thumbnail thumbnail() const {
        Thumbnail t;
        t.width = cols_;
        t.height = rows_;
        t.rgb.resize(counts_.size() * 3);
        t.alpha.resize(counts_.size());
        for (std::size_t cell = 0; cell < counts_.size(); ++cell) {
            const double n = counts_[cell];
            for (std::size_t c = 0; c < 3; ++c)
                t.rgb[cell * 3 + c] = static_cast<float>(n > 0 ? sums_[cell * 4 + c] / n : 1.0);
            t.alpha[cell] = static_cast<float>(n > 0 ? sums_[cell * 4 + 3] / n : 0.0);
            t.transparent = t.transparent || t.alpha[cell] < 0.999f;
        }
        return t;
    }

  private:
    int width_;
    int height_;
    int cols_ = 1;
    int rows_ = 1;
    std::vector<int> cellOfColumn_;
    std::vector<double> sums_;  ///< red, green, blue and opacity per cell
    std::vector<int> counts_;
};

bool isPng(std::string_view bytes) {
    static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0;
}

bool isJpeg(std::string_view bytes) {
    auto b = reinterpret_cast<const unsigned char*>(bytes.data());
    return bytes.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8;
}

std::uint32_t bigEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// ---------------------------------------------------------------------------------------------
// JPEG

std::optional<Thumbnail> jpegThumbnail(std::string_view bytes) {
    std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
    if (!tj) return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colourspace) !=
        0) {
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return std::nullopt;
    auto [w, h] = jpegDecodeSize(width, height);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
                                      4);
    // A warning (a truncated scan, say) still leaves a picture, as other decoders show it; a
    // progressive file of endless scans is stopped.
    if (tjDecompress2(tj.get(), data, size, pixels.data(), w, 0, h, TJPF_RGBA, TJFLAG_LIMITSCANS) !=
            0 &&
        tjGetErrorCode(tj.get()) != TJERR_WARNING) {
        return std::nullopt;
    }
    Grid grid(w, h);
    for (int y = 0; y < h; ++y) grid.addRow(y, pixels.data() + static_cast<std::size_t>(y) * w * 4);
    return grid.thumbnail();
}

// ---------------------------------------------------------------------------------------------
// PNG: libpng reports errors by longjmp, so the calls that may jump live in functions whose
// frames hold nothing with a destructor; the caller owns every object.

struct PngSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > source->size - source->at) png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
}

[[noreturn]] void pngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void pngIgnoreWarning(png_structp, png_const_charp) {}

bool pngRows(png_structp png, png_infop info, Grid* grid, unsigned char* row) {
    png_read_info(png, info);
    if (png_get_image_width(png, info) != static_cast<png_uint_32>(grid->width()) ||
        png_get_image_height(png, info) != static_cast<png_uint_32>(grid->height())) {
        return false;
    }
    // Whatever the colour type and depth: 8-bit RGBA rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(grid->width()) * 4) return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < grid->height(); ++y) {
            png_read_row(png, row, nullptr);
            if (passes == 1) {
                grid->addRow(y, row);
            } else if (PNG_ROW_IN_INTERLACE_PASS(y, pass)) {
                // Each pass fills only its own pixels of the row; each pixel comes in one pass.
                grid->addRow(y, row, PNG_PASS_START_COL(pass), 1 << PNG_PASS_COL_SHIFT(pass));
            }
        }
    }
    return true;
}

bool pngRowsOrError(png_structp png, png_infop info, Grid* grid, unsigned char* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    return pngRows(png, info, grid, row);
}

std::optional<Thumbnail> pngThumbnail(std::string_view bytes, int width, int height) {
    struct Reader {
        png_structp png = nullptr;
        png_infop info = nullptr;
        ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngIgnoreWarning);
    if (!reader.png) return std::nullopt;
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info) return std::nullopt;
    png_set_user_limits(reader.png, kMaxPictureSide, kMaxPictureSide);
    PngSource source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    png_set_read_fn(reader.png, &source, pngRead);
    Grid grid(width, height);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
    if (!pngRowsOrError(reader.png, reader.info, &grid, row.data())) return std::nullopt;
    return grid.thumbnail();
}

// Reads the size a PNG declares in its header, so that a small file declaring a vast picture is
// refused before anything is allocated for it.
std::optional<std::pair<int, int>> pngDeclaredSize(std::string_view bytes) {
    if (bytes.size() < 24) return std::nullopt;
    auto b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::uint32_t w = bigEndian(b + 16, 4);
    std::uint32_t h = bigEndian(b + 20, 4);
    if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) return std::nullopt;
    return std::pair{static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace

std::pair<int, int> thumbnailSize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    const int longer = std::max(width, height);
    if (longer <= Thumbnail::kMaxSide) return {width, height};
    auto scaled = [&](int side) {
        return std::max(1, static_cast<int>(std::lround(static_cast<double>(side) *
                                                        Thumbnail::kMaxSide / longer)));
    };
    return {scaled(width), scaled(height)};
}

std::pair<int, int> jpegDecodeSize(int width, int height) {
    std::pair<int, int> best{width, height};
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor& f = factors[i];
        if (f.num >= f.denom) continue;
        int w = TJSCALED(width, f);
        int h = TJSCALED(height, f);
        if (std::min(w, h) < kMinDecodedSide) continue;
        if (static_cast<long long>(w) * h < static_cast<long long>(best.first) * best.second)
            best = {w, h};
    }
    return best;
}

std::optional<Thumbnail> PictureMatcher::thumbnailOf(std::string_view bytes) {
    // Only the two formats pictures and photos come in.
    if (isPng(bytes)) {
        auto size = pngDeclaredSize(bytes);
        if (!size) return std::nullopt;
        return pngThumbnail(bytes, size->first, size->second);
    }
    if (isJpeg(bytes)) return jpegThumbnail(bytes);
    return std::nullopt;
}

void PictureMatcher::add(int wordId, const Thumbnail& picture) {
    // A photo rarely frames the picture as its file does: it may be cut closer round the
    // object or turned a little. Each such view is a picture of the word as well.
    for (float zoom : kViewZooms)
        pictures_.emplace_back(wordId, PictureFeatures::of(picture, zoom));
    for (float turn : kViewTurns)
        pictures_.emplace_back(wordId, PictureFeatures::of(picture, 1.0f, turn));
    // On a light ground a photo loses the object's white parts into the ground; the picture
    // laid on white, told from it as a photo is, loses the same parts.
    if (picture.transparent) {
        Thumbnail onWhite = picture;
        onWhite.transparent = false;
        for (float zoom : kViewZooms)
            pictures_.emplace_back(wordId, PictureFeatures::of(onWhite, zoom));
        // In bright light a photo burns the light parts to white as well.
        Thumbnail bright = onWhite;
        for (float& c : bright.rgb) c = std::min(1.0f, c * kBrightLight);
        pictures_.emplace_back(wordId, PictureFeatures::of(bright));
    }
    ++words_;
}

std::vector<PictureMatch> PictureMatcher::nearest(const Thumbnail& photo, std::size_t count) const {
    const PictureFeatures features = PictureFeatures::of(photo);
    std::map<int, float> best;
    for (const auto& [wordId, view] : pictures_) {
        const float d = PictureFeatures::distance(features, view);
        auto [it, added] = best.emplace(wordId, d);
        if (!added) it->second = std::min(it->second, d);
    }
    std::vector<PictureMatch> all;
    all.reserve(best.size());
    for (const auto& [wordId, d] : best) all.push_back({wordId, d});
    std::sort(all.begin(), all.end(), [](const PictureMatch& a, const PictureMatch& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.wordId < b.wordId;
    });
    if (all.size() > count) all.resize(count);
    return all;
}

}  // namespace wordsky::server
