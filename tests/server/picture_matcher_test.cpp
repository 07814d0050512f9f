// Decoding photos and word pictures into the grids the matcher compares: every PNG layout and
// the JPEG kinds a camera or an editor writes, the largest allowed sides, decoding a large JPEG
// scaled down, and broken files.
#include "server/vision/picture_matcher.h"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace wordsky::server {
namespace {

// Checks decoding against a grid computed without any decoder. A function from position to colour
// describes the picture; png() or jpeg() writes it into a file in memory, thumbnailOf() reads that
// file, and the result is compared with what expectedGrid() makes of the same function. The
// function may hold only colours that the file's layout can carry, or the grids differ although
// the decoder is right. PNG keeps every value and is compared cell by cell, JPEG in coarser
// blocks. The later tests cover the size chosen for decoding, the longest sides and broken files.
struct Rgba {
    unsigned char r, g, b, a;
};
using Pixels = std::function<Rgba(int x, int y)>;

/// A flat colour with a block of another in the upper left and a half transparent band at the
/// bottom: cells differ, and transparency shows.
Rgba sample(int x, int y, int w, int h) {
    // The band is tested first and wins over the block. For 70 x 45 it takes rows 39 to 44 and the
    // block columns 0 to 22 of rows 0 to 21. Only three colours occur, which keeps the palette
    // small.
    if (y >= h * 7 / 8) return {20, 40, 200, 128};
    if (x < w / 3 && y < h / 2) return {250, 250, 250, 255};
    return {200, 60, 30, 255};
}

/// The grid a correct decoder gives: the mean of each cell's pixels, laid on white, and their
/// mean opacity.
Thumbnail expectedGrid(int w, int h, const Pixels& pixels) {
    // The grid's size comes from the code under test, so these comparisons check what is in the
    // cells and not how many there are.
    const auto [cols, rows] = thumbnailSize(w, h);
    const auto cells = static_cast<std::size_t>(cols) * rows;
    std::vector<double> sums(cells * 4);
    std::vector<int> counts(cells);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgba p = pixels(x, y);
            // Whole-number division gives each pixel exactly one cell: with 10 columns for 70
            // pixels, x = 69 falls into column 9. The grid must not be larger than the picture, or
            // some cells would have no pixel to average.
            auto cell = static_cast<std::size_t>((y * rows / h) * cols + x * cols / w);
            double a = p.a / 255.0;
            const unsigned char c[] = {p.r, p.g, p.b};
            // Each pixel is laid on white before averaging. The band's blue of 200 at opacity 128
            // gives 0.784 * 0.502 + 0.498, about 0.892. Averaging first and blending afterwards
            // would give other values in cells where opacity varies.
            for (std::size_t i = 0; i < 3; ++i) sums[cell * 4 + i] += c[i] / 255.0 * a + 1 - a;
            sums[cell * 4 + 3] += a;
            ++counts[cell];
        }
    }
    Thumbnail t;
    t.width = cols;
    t.height = rows;
    for (std::size_t cell = 0; cell < cells; ++cell) {
        for (std::size_t i = 0; i < 3; ++i)
            t.rgb.push_back(static_cast<float>(sums[cell * 4 + i] / counts[cell]));
        t.alpha.push_back(static_cast<float>(sums[cell * 4 + 3] / counts[cell]));
        // One cell that is not opaque marks the whole grid as transparent. The margin below 1
        // keeps rounding from doing so.
        t.transparent = t.transparent || t.alpha.back() < 0.999f;
    }
    return t;
}

// The worst single value decides, in colour or opacity, so one wrong cell cannot hide in an
// average. The transparent flag is not compared.
double largestDifference(const Thumbnail& a, const Thumbnail& b) {
    // Grids of different size count as infinitely far apart for any tolerance used here, and the
    // loops below never index one grid by the other's length.
    if (a.width != b.width || a.height != b.height) return 1e9;
    double worst = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(a.rgb[i]) - b.rgb[i]));
    for (std::size_t i = 0; i < a.alpha.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(a.alpha[i]) - b.alpha[i]));
    return worst;
}

/// largestDifference() of the two grids each averaged into 8 × 8 blocks: lossy files blur a pixel
/// across an edge, so they are near their pixels over a block, not in every cell.
double blockDifference(const Thumbnail& a, const Thumbnail& b) {
    if (a.width != b.width || a.height != b.height) return 1e9;
    constexpr int kBlocks = 8;
    auto blocks = [&](const Thumbnail& t) {
        std::vector<double> sums(kBlocks * kBlocks * 3), counts(kBlocks * kBlocks);
        for (int y = 0; y < t.height; ++y) {
            for (int x = 0; x < t.width; ++x) {
                // Maps a cell to its block as pixels are mapped to cells. Opacity is left out, as
                // JPEG has none.
                const auto block = static_cast<std::size_t>((y * kBlocks / t.height) * kBlocks +
                                                            x * kBlocks / t.width);
                for (int c = 0; c < 3; ++c) sums[block * 3 + c] += t.at(x, y, c);
                ++counts[block];
            }
        }
        // There are three sums for each block, so i / 3 is the block's count. In a grid with fewer
        // than eight cells on a side some blocks stay empty; dividing by at least 1 leaves them at
        // 0 in both grids.
        for (std::size_t i = 0; i < sums.size(); ++i) sums[i] /= std::max(1.0, counts[i / 3]);
        return sums;
    };
    const auto p = blocks(a), q = blocks(b);
    double worst = 0;
    // Compares averages, so errors of opposite sign within a block cancel out, which is what blur
    // across an edge produces.
    for (std::size_t i = 0; i < p.size(); ++i) worst = std::max(worst, std::abs(p[i] - q[i]));
    return worst;
}

// libpng calls this for each piece of output. The pointer is the string handed to
// png_set_write_fn(), which must outlive the writing.
void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}

/// A PNG of `pixels` in the given colour type, depth and interlacing. Palette and grey files
/// take the pixels' own values, so the pixels must fit the layout.
std::string png(int w, int h, int colourType, int depth, bool interlaced, const Pixels& pixels) {
    std::string out;
    // No error handlers are given and no jump point is set, so libpng ends the process on an
    // error. Callers must pass only combinations of colour type and depth that PNG allows.
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(p, &out, appendBytes, nullptr);
    png_set_IHDR(p, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth,
                 colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;  // of the palette entries, as a tRNS chunk
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // Every colour of the picture, in the order first seen (one alpha per colour).
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                Rgba c = pixels(x, y);
                bool known = false;
                for (auto& e : palette)
                    known = known || (e.red == c.r && e.green == c.g && e.blue == c.b);
                // Both lists grow together, so an index means the same entry in each. A colour
                // seen with two opacities would keep the first. A PNG palette holds at most 256
                // entries.
                if (!known) {
                    palette.push_back({c.r, c.g, c.b});
                    alphas.push_back(c.a);
                }
            }
        }
        png_set_PLTE(p, info, palette.data(), static_cast<int>(palette.size()));
        bool transparent = false;
        for (png_byte a : alphas) transparent = transparent || a < 255;
        // The chunk is written only when some entry needs it, so the opaque palette cases test
        // files without one.
        if (transparent)
            png_set_tRNS(p, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    // Writes the header together with the palette and its opacities, so those must be set by now.
    png_write_info(p, info);
    const int channels = colourType == PNG_COLOR_TYPE_RGB          ? 3
                         : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    std::vector<std::vector<unsigned char>> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        auto& row = rows[static_cast<std::size_t>(y)];
        // Rows are padded to whole bytes: 70 pixels of 1 bit take 9 bytes, with 2 bits unused.
        // They start at zero because samples are put in with a bitwise or.
        row.assign(png_get_rowbytes(p, info), 0);
        for (int x = 0; x < w; ++x) {
            Rgba c = pixels(x, y);
            unsigned values[4] = {c.r, c.g, c.b, c.a};
            if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
                // In these layouts opacity is the second sample, not the fourth. The first stays
                // red, which stands for grey because the pixels passed in have equal channels.
                values[1] = c.a;
            }
            if (colourType == PNG_COLOR_TYPE_PALETTE) {
                for (std::size_t i = 0; i < palette.size(); ++i) {
                    if (palette[i].red == c.r && palette[i].green == c.g && palette[i].blue == c.b)
                        values[0] = static_cast<unsigned>(i);
                }
            } else if (depth < 8) {
                // Keeps the top bits: at depth 1, 255 becomes 1 and 0 stays 0. This loses nothing
                // only if the pixels use just the levels that the depth has, as grey() provides.
                values[0] >>= 8 - depth;  // grey of fewer bits
            }
            for (int k = 0; k < channels; ++k) {
                unsigned v = values[k];
                if (depth == 16) {
                    // Spreads a byte over 16 bits without changing its share of the maximum: 128
                    // becomes 32896, and 128 / 255 equals 32896 / 65535. PNG stores the high byte
                    // first.
                    v *= 257;
                    row[static_cast<std::size_t>((x * channels + k) * 2)] =
                        static_cast<unsigned char>(v >> 8);
                    row[static_cast<std::size_t>((x * channels + k) * 2 + 1)] =
                        static_cast<unsigned char>(v);
                } else {
                    // PNG fills a byte from its highest bit. At depth 1 pixel 10 is bit 10 of the
                    // row: byte 1, shifted left by 8 - 1 - 2 = 5. At depth 8 the shift is 0 and
                    // the sample fills its byte.
                    const int bit = (x * channels + k) * depth;
                    row[static_cast<std::size_t>(bit / 8)] |=
                        static_cast<unsigned char>(v << (8 - depth - bit % 8));
                }
            }
        }
    }
    // png_write_image() wants all rows at once because an interlaced file goes through the picture
    // several times; it makes those passes itself.
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(p, pointers.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return out;
}

/// A JPEG of `pixels` (alpha ignored) in `subsampling`, progressive or baseline.
std::string jpeg(int w, int h, int subsampling, bool progressive, const Pixels& pixels) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgba c = pixels(x, y);
            auto* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    tjhandle tj = tjInitCompress();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
    // With a null buffer the library allocates the output, so it is copied and then released with
    // tjFree(). Quality 95 keeps the loss small enough for the tolerances of the tests.
    EXPECT_EQ(tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &data, &size, subsampling, 95, flags),
              0);
    std::string out(reinterpret_cast<char*>(data), size);
    tjFree(data);
    tjDestroy(tj);
    return out;
}

// For layouts that cannot store opacity. With the band left at 128 the expected grid would be
// lightened by white, and the file would not.
Pixels opaque(int w, int h) {
    return [w, h](int x, int y) {
        Rgba c = sample(x, y, w, h);
        c.a = 255;
        return c;
    };
}

// Rounds to evenly spaced greys that include 0 and 255. With 2 levels the white block (250)
// becomes 255, while the red (about 97) and the blue (about 87) become 0. It takes at least 2
// levels, since it divides by levels - 1.
Pixels grey(int w, int h, int levels) {
    return [w, h, levels](int x, int y) {
        Rgba c = sample(x, y, w, h);
        double luma = (c.r + c.g + c.b) / 3.0;
        long level = std::lround(luma * (levels - 1) / 255.0);
        auto v = static_cast<unsigned char>(level * 255 / (levels - 1));
        return Rgba{v, v, v, 255};
    };
}

TEST(PictureDecoding, EveryPngLayoutGivesTheGridOfItsPixels) {
    const int w = 70, h = 45;  // not square, not a multiple of the grid, not of a byte
    struct Case {
        const char* label;
        int colourType;
        int depth;
        bool interlaced;
        Pixels pixels;
    } cases[] = {
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false, opaque(w, h)},
        {"rgba 8, transparency on white", PNG_COLOR_TYPE_RGB_ALPHA, 8, false,
         [](int x, int y) { return sample(x, y, w, h); }},
        {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false,
         [](int x, int y) { return sample(x, y, w, h); }},
        {"rgb 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true, opaque(w, h)},
        {"rgba 16 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true,
         [](int x, int y) { return sample(x, y, w, h); }},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, false, opaque(w, h)},
        {"palette interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, opaque(w, h)},
        {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, false,
         [](int x, int y) { return sample(x, y, w, h); }},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, grey(w, h, 256)},
        {"grey 1 interlaced", PNG_COLOR_TYPE_GRAY, 1, true, grey(w, h, 2)},
        {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false,
         [](int x, int y) {
             // Repeats red in all three channels, because png() stores only red as the grey of
             // this layout. Opacity is kept.
             Rgba c = sample(x, y, w, h);
             return Rgba{c.r, c.r, c.r, c.a};
         }},
    };
    for (const Case& c : cases) {
        // The same pixels go to the encoder and to the expected grid. The small tolerance leaves
        // room for float rounding, not for a wrong sample.
        auto grid =
            PictureMatcher::thumbnailOf(png(w, h, c.colourType, c.depth, c.interlaced, c.pixels));
        ASSERT_TRUE(grid) << c.label;
        EXPECT_LT(largestDifference(*grid, expectedGrid(w, h, c.pixels)), 1e-4) << c.label;
    }
}

TEST(PictureDecoding, JpegKindsGiveTheGridOfTheirPixels) {
    const int w = 96, h = 64;
    struct Case {
        const char* label;
        int subsampling;
        bool progressive;
    } cases[] = {
        {"4:2:0", TJSAMP_420, false},
        {"4:4:4", TJSAMP_444, false},
        {"grey", TJSAMP_GRAY, false},
        {"progressive", TJSAMP_420, true},
    };
    for (const Case& c : cases) {
        // A grey JPEG drops colour, so it is given grey pixels; otherwise the expected grid would
        // hold colour that the file never had.
        Pixels pixels = c.subsampling == TJSAMP_GRAY ? grey(w, h, 256) : opaque(w, h);
        auto grid = PictureMatcher::thumbnailOf(jpeg(w, h, c.subsampling, c.progressive, pixels));
        ASSERT_TRUE(grid) << c.label;
        // Lossy, and half-size colour blurs a pixel across the edges: near, not equal.
        EXPECT_LT(blockDifference(*grid, expectedGrid(w, h, pixels)), 0.08) << c.label;
    }
}

TEST(PictureDecoding, ALargeJpegIsDecodedScaledDownToTheSameGrid) {
    const int w = 2048, h = 1536;
    auto size = jpegDecodeSize(w, h);
    // Both sides are an eighth of the original. This makes sure that the comparison below really
    // covers scaled decoding.
    EXPECT_EQ(size, std::make_pair(256, 192));
    auto grid = PictureMatcher::thumbnailOf(jpeg(w, h, TJSAMP_420, false, opaque(w, h)));
    ASSERT_TRUE(grid);
    // Tighter than for the small JPEGs: a block here covers 256 x 192 pixels, so the blurred ones
    // along an edge weigh less.
    EXPECT_LT(blockDifference(*grid, expectedGrid(w, h, opaque(w, h))), 0.05);
}

TEST(PictureDecoding, JpegDecodeSizeScalesDownWhileBothSidesKeepTheirMinimum) {
    // Sizes go down in eighths as long as neither side gets too short. For 8192 x 200 that is six
    // eighths, giving 6144 x 150; five eighths would leave 125, the side that is also too short
    // for 1000 x 1000.
    struct Case {
        int w, h;
        std::pair<int, int> decoded;
    } cases[] = {
        {8192, 8192, {1024, 1024}},  // the largest allowed: about a million pixels, not 67
        {4000, 3000, {500, 375}},    // a phone photo
        {1000, 1000, {250, 250}},    // 1/8 would leave 125
        {8192, 200, {6144, 150}},    // the short side decides
        {128, 128, {128, 128}},      // small already: kept
        {100, 64, {100, 64}},       {1, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jpegDecodeSize(c.w, c.h), c.decoded) << c.w << " x " << c.h;
        // A picture that is already smaller than the minimum cannot reach it, so its own shorter
        // side is the bound: 64 for 100 x 64.
        EXPECT_GE(std::min(c.decoded.first, c.decoded.second),
                  std::min({c.w, c.h, kMinDecodedSide}));
    }
}

TEST(PictureDecoding, SidesUpTo8192AreTakenAndLongerOnesRefused) {
    // The other side is kept at 1 or 8 so that the files stay small. It also shows that the side
    // alone decides: 8193 x 1 has few pixels and is still refused.
    auto stripe = [](int x, int) { return Rgba{static_cast<unsigned char>(x % 256), 0, 0, 255}; };
    EXPECT_TRUE(PictureMatcher::thumbnailOf(png(8192, 1, PNG_COLOR_TYPE_RGB, 8, false, stripe)));
    EXPECT_FALSE(PictureMatcher::thumbnailOf(png(8193, 1, PNG_COLOR_TYPE_RGB, 8, false, stripe)));
    EXPECT_FALSE(PictureMatcher::thumbnailOf(png(1, 8193, PNG_COLOR_TYPE_RGB, 8, false, stripe)));
    EXPECT_TRUE(PictureMatcher::thumbnailOf(jpeg(8, 8192, TJSAMP_444, false, stripe)));
    EXPECT_FALSE(PictureMatcher::thumbnailOf(jpeg(8193, 8, TJSAMP_444, false, stripe)));
    EXPECT_FALSE(PictureMatcher::thumbnailOf(jpeg(8, 8193, TJSAMP_444, false, stripe)));
}

TEST(PictureDecoding, BrokenFilesAreRefusedWithoutHarm) {
    const std::string goodPng = png(64, 64, PNG_COLOR_TYPE_RGB, 8, false, opaque(64, 64));
    const std::string goodJpeg = jpeg(64, 64, TJSAMP_420, false, opaque(64, 64));
    std::string vastPng = goodPng;  // the header declares 2^31 - 1 a side
    // The width lies at bytes 16 to 19 and the height at 20 to 23, after 8 bytes of signature, 4
    // of chunk length and 4 of chunk name, with the high byte first.
    for (int i : {16, 20}) vastPng.replace(static_cast<std::size_t>(i), 4, "\x7f\xff\xff\xff");
    std::string badCrc = goodPng;  // a byte of the first IDAT's data
    // The signature and header chunk end at byte 33, and the length and name of the data chunk
    // take 8 more, so data starts at 41 and byte 45 lies within it. The exclusive or changes the
    // byte whatever it held, while the stored check sum stays as it was.
    badCrc[45] = static_cast<char>(badCrc[45] ^ 0x55);
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "hello world"},
        {"png signature only", goodPng.substr(0, 8)},
        {"png cut in half", goodPng.substr(0, goodPng.size() / 2)},
        {"png declaring a vast size", vastPng},
        {"png whose data fails its check sum", badCrc},
        {"jpeg markers only", goodJpeg.substr(0, 4)},
        {"gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00"},
    };
    // Each of these must come back as an empty result. A crash or an exception that escapes would
    // fail the test as well.
    for (const Case& c : cases) EXPECT_FALSE(PictureMatcher::thumbnailOf(c.bytes)) << c.label;
    // A JPEG whose scan ends early still shows what arrived, as other viewers show it.
    EXPECT_TRUE(PictureMatcher::thumbnailOf(goodJpeg.substr(0, goodJpeg.size() * 3 / 4)));
}

}  // namespace
}  // namespace wordsky::server
