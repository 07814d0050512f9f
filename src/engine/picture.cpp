/*
 * Holds pictures as tightly packed R, G, B, A bytes, top row first in memory order of the surface,
 * and moves them to and from image formats through SDL. Encoding wraps the bytes in a surface
 * without copying them; decoding checks the declared size, lets SDL_image load the data, converts
 * it to the same layout and copies it out. Failures are reported by return value: an empty string,
 * nullopt or false. Colours passed as integers are packed as 0xRRGGBBAA.
 */
#include "engine/picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/log.h"
#include "engine/resources.h"

namespace wordsky {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfaceHandle = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

/// An SDL surface that reads `picture`'s bytes in place (the picture must outlive it).
SurfaceHandle wrap(const Picture& picture) {
    // RGBA8888 names the packed order of a 32-bit word; ABGR8888 is R, G, B, A in memory on
    // little-endian machines, which SDL_PIXELFORMAT_RGBA32 picks for either byte order.
    return SurfaceHandle(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32,
        picture.width * 4, SDL_PIXELFORMAT_RGBA32));
}

}  // namespace

// Negative sizes become 0, which leaves the buffer empty. A colour of 0xFF8000FF fills each pixel
// with the bytes 255, 128, 0, 255.
Picture::Picture(int w, int h, std::uint32_t colour)
    : width(std::max(0, w)), height(std::max(0, h)) {
    // Widened before multiplying, so the byte count is not computed in int.
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = static_cast<std::uint8_t>(colour >> 24);
        rgba[i + 1] = static_cast<std::uint8_t>(colour >> 16);
        rgba[i + 2] = static_cast<std::uint8_t>(colour >> 8);
        rgba[i + 3] = static_cast<std::uint8_t>(colour);
    }
}

std::uint32_t Picture::pixel(int x, int y) const {
    // Reading outside the picture gives 0, the same value as a fully transparent black pixel.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

void Picture::setPixel(int x, int y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = static_cast<std::uint8_t>(colour >> 24);
    p[1] = static_cast<std::uint8_t>(colour >> 16);
    p[2] = static_cast<std::uint8_t>(colour >> 8);
    p[3] = static_cast<std::uint8_t>(colour);
}

// x1 and y1 are exclusive, and the box is clamped to the picture: on a 10 by 10 picture, (-5, 2,
// 4, 20) becomes columns 0 to 3 and rows 2 to 9, a 4 by 8 result. An empty overlap returns an
// empty picture.
Picture Picture::cropped(int x0, int y0, int x1, int y1) const {
    x0 = std::clamp(x0, 0, width);
    x1 = std::clamp(x1, 0, width);
    y0 = std::clamp(y0, 0, height);
    y1 = std::clamp(y1, 0, height);
    if (x1 <= x0 || y1 <= y0) return {};
    Picture out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(&out.rgba[static_cast<std::size_t>(y) * out.width * 4],
                    &rgba[(static_cast<std::size_t>(y0 + y) * width + x0) * 4],
                    static_cast<std::size_t>(out.width) * 4);
    }
    return out;
}

std::string encodeJpeg(const Picture& picture, int quality) {
    // The surface reads width * height * 4 bytes straight from the buffer, so a buffer of another
    // size is refused.
    if (picture.empty() ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        return "";
    SurfaceHandle surface = wrap(picture);
    if (!surface) return "";
    // A buffer that grows as the encoder writes; SDL's memory streams cannot grow.
    std::string out;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return "";
    // The callbacks are captureless lambdas, so they find the output string through this pointer;
    // out must stay alive until the stream is closed.
    rw->hidden.unknown.data1 = &out;
    // -1 tells SDL that the size is unknown.
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops* ctx, Sint64, int whence) -> Sint64 {
        auto* buffer = static_cast<std::string*>(ctx->hidden.unknown.data1);
        // Output is append-only, so nothing is repositioned; the call only reports an offset.
        return whence == RW_SEEK_END || whence == RW_SEEK_CUR ? Sint64(buffer->size()) : 0;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
        auto* buffer = static_cast<std::string*>(ctx->hidden.unknown.data1);
        buffer->append(static_cast<const char*>(data), size * count);
        // SDL expects the number of objects written, not the number of bytes.
        return count;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    // The 1 makes the encoder close the stream, which runs the close callback and frees rw, so rw
    // must not be used afterwards.
    if (IMG_SaveJPG_RW(surface.get(), rw, 1, std::clamp(quality, 1, 100)) != 0) {
        log().warn("picture: JPEG encoding failed: {}", IMG_GetError());
        return "";
    }
    return out;
}

std::optional<Picture> decodePictureBytes(std::string_view bytes) {
    int declaredWidth = 0, declaredHeight = 0;
    // The declared size is checked before decoding, so an oversized picture is rejected before its
    // pixels are allocated. A side of exactly kMaxDecodedPictureSide passes.
    if (!readImageSizeFromBytes(bytes, declaredWidth, declaredHeight) || declaredWidth <= 0 ||
        declaredHeight <= 0 || declaredWidth > kMaxDecodedPictureSide ||
        declaredHeight > kMaxDecodedPictureSide)
        return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return std::nullopt;
    // The 1 closes rw whether or not loading succeeds.
    SurfaceHandle loaded(IMG_Load_RW(rw, 1));
    if (!loaded) return std::nullopt;
    SurfaceHandle rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return std::nullopt;
    Picture out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    SDL_LockSurface(rgba.get());
    for (int y = 0; y < out.height; ++y) {
        // Surface rows may be padded, so the source advances by pitch while the destination
        // advances by width * 4.
        std::memcpy(&out.rgba[static_cast<std::size_t>(y) * out.width * 4],
                    static_cast<const std::uint8_t*>(rgba->pixels) +
                        static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(out.width) * 4);
    }
    SDL_UnlockSurface(rgba.get());
    return out;
}

std::optional<Picture> loadPicture(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodePictureBytes(bytes);
}

bool savePng(const Picture& picture, const std::filesystem::path& file) {
    // An empty picture gets no surface and so takes the same failure path as a write error.
    SurfaceHandle surface = picture.empty() ? nullptr : wrap(picture);
    if (!surface || IMG_SavePNG(surface.get(), file.string().c_str()) != 0) {
        log().warn("picture: {} cannot be written: {}", file.string(), IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace wordsky
