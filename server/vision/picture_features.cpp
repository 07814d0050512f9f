/*
 * Turns a thumbnail into a small set of numbers describing the object in it, and measures how far
 * two such sets lie apart. A mask first says how much of each cell is object; its row and column
 * sums give the object's extent, and a square round that is sampled on a fixed grid, turned and
 * zoomed as asked. The samples, weighted by the mask, fill the outline, the colour layout and the
 * colour histogram. Relative lightness needs the object's mean, so the histogram is filled in a
 * second pass over the stored samples. The distance adds the differences of the three parts.
 */
#include "server/vision/picture_features.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace wordsky::server {

namespace {

/// Samples per side of each outline cell.
constexpr int kSamples = 4;
/// A cell this far from the edge colour (largest channel difference, 0 to 1) is surely
/// object; one nearer than kBackground is surely background.
constexpr float kBackground = 0.06f;
constexpr float kObject = 0.16f;
/// The share of the edge that must show one colour for it to be taken as the background.
constexpr float kPlainEdge = 0.4f;

float lightness(float r, float g, float b) {
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

float channelDistance(const float* a, const float* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

/// How much of each cell is object: the opacity of a word picture, or how far a photo's cell
/// lies from the colour round the frame's edge. A frame whose edge shows no one colour (an
/// object cut off on every side) is all object.
std::vector<float> objectOf(const Thumbnail& t) {
    if (t.transparent) return t.alpha;
    // Two cells deep on frames at least 16 cells on their shorter side, one on smaller ones, where
    // two would take in too much of the picture.
    const int ring = std::min(t.width, t.height) >= 16 ? 2 : 1;
    std::array<std::vector<float>, 3> edge;
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            if (x >= ring && y >= ring && x < t.width - ring && y < t.height - ring) continue;
            for (int c = 0; c < 3; ++c) edge[c].push_back(t.at(x, y, c));
        }
    }
    float background[3];
    for (int c = 0; c < 3; ++c) {
        // The median of each channel, so that an object touching a minor part of the edge hardly
        // shifts the background colour.
        auto middle = edge[c].begin() + static_cast<std::ptrdiff_t>(edge[c].size() / 2);
        std::nth_element(edge[c].begin(), middle, edge[c].end());
        background[c] = *middle;
    }
    std::size_t plain = 0;
    for (std::size_t i = 0; i < edge[0].size(); ++i) {
        const float colour[] = {edge[0][i], edge[1][i], edge[2][i]};
        plain += channelDistance(colour, background) < kBackground ? 1 : 0;
    }
    std::vector<float> object(static_cast<std::size_t>(t.width) * t.height, 1.0f);
    if (plain < kPlainEdge * static_cast<float>(edge[0].size())) return object;
    for (std::size_t i = 0; i < object.size(); ++i) {
        const float d = channelDistance(&t.rgb[i * 3], background);
        // A linear ramp between the two thresholds: a distance of 0.11 gives (0.11 - 0.06) / 0.10
        // = 0.5, so soft outlines stay soft.
        object[i] = std::clamp((d - kBackground) / (kObject - kBackground), 0.0f, 1.0f);
    }
    return object;
}

/// The object's extent along one axis from its mass per row or column: from the first to the
/// last percent, so that a few stray cells do not widen it.
std::pair<float, float> extent(const std::vector<float>& mass) {
    float total = 0;
    for (float m : mass) total += m;
    // With next to no object the whole axis is taken, which also keeps the percentages meaningful.
    if (total <= 1e-3f) return {0.0f, static_cast<float>(mass.size())};
    float seen = 0;
    float from = 0, to = static_cast<float>(mass.size());
    bool started = false;
    for (std::size_t i = 0; i < mass.size(); ++i) {
        seen += mass[i];
        if (!started && seen > 0.01f * total) {
            from = static_cast<float>(i);
            started = true;
        }
        // Cell i still falls short of 99 percent, so cell i + 1 is needed too, and the exclusive
        // end is i + 2. For masses 0, 0, 10, 10, 0 the extent is 2 to 4.
        if (seen < 0.99f * total) to = static_cast<float>(i + 2);
    }
    return {from, std::min(to, static_cast<float>(mass.size()))};
}

/// Bilinear reading of a cell grid at a point in cell units (cell centres at +0.5); outside
/// the grid `outside`.
float sample(const std::vector<float>& grid, int width, int height, int stride, int channel,
             float x, float y, float outside) {
    // Moves cell centres onto whole numbers: 2.5 reads cell 2 alone, 3.0 reads cells 2 and 3 in
    // equal parts.
    x -= 0.5f;
    y -= 0.5f;
    // floor, not a plain cast, keeps the fractions between 0 and 1 for points left of or above the
    // first centre.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto at = [&](int cx, int cy) {
        if (cx < 0 || cy < 0 || cx >= width || cy >= height) return outside;
        return grid[(static_cast<std::size_t>(cy) * width + cx) * stride + channel];
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// Returns 0 to 23 for hues, two saturations each, and 24 to 26 for dark, middle and light greys.
// For (0.8, 0.4, 0.2) the saturation is 0.75 and the hue 0.33 of 6, so hue bin 0 and result 1.
int colourBin(const float* c, float meanLightness) {
    const float high = std::max({c[0], c[1], c[2]});
    const float low = std::min({c[0], c[1], c[2]});
    const float saturation = high > 1e-4f ? (high - low) / high : 0.0f;
    // Hue is unsteady in pale or very dark colours, so these are sorted by lightness against the
    // object's mean. Past this test the range is above zero and can divide.
    if (saturation < 0.25f || high < 0.2f) {
        const float relative = lightness(c[0], c[1], c[2]) / std::max(meanLightness, 1e-3f);
        return PictureFeatures::kHues * 2 + (relative < 0.7f ? 0 : relative < 1.2f ? 1 : 2);
    }
    float hue = 0;
    const float range = high - low;
    if (high == c[0]) {
        // Adding 6 before the remainder wraps reds that lean to blue: -0.33 becomes 5.67, the last
        // hue bin.
        hue = std::fmod((c[1] - c[2]) / range + 6.0f, 6.0f);
    } else if (high == c[1]) {
        hue = (c[2] - c[0]) / range + 2.0f;
    } else {
        hue = (c[0] - c[1]) / range + 4.0f;
    }
    // The cap keeps a hue that rounds up to the full circle inside the last bin.
    const int bin =
        std::min(PictureFeatures::kHues - 1, static_cast<int>(hue / 6.0f * PictureFeatures::kHues));
    return bin * 2 + (saturation < 0.6f ? 0 : 1);
}

}  // namespace

PictureFeatures PictureFeatures::of(const Thumbnail& t, float zoom, float turnDegrees) {
    PictureFeatures f;
    // An empty picture gives all-zero features; the code below relies on at least one cell.
    if (t.width <= 0 || t.height <= 0) return f;
    const std::vector<float> object = objectOf(t);
    std::vector<float> columns(static_cast<std::size_t>(t.width)),
        rows(static_cast<std::size_t>(t.height));
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            const float m = object[static_cast<std::size_t>(y) * t.width + x];
            columns[static_cast<std::size_t>(x)] += m;
            rows[static_cast<std::size_t>(y)] += m;
        }
    }
    const auto [x0, x1] = extent(columns);
    const auto [y0, y1] = extent(rows);
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The longer extent sets the square, so proportions are kept. An extent of 20 cells at zoom
    // 1.25 gives a side of 16; the lower bounds prevent an empty square and a division by zero.
    const float side = std::max({x1 - x0, y1 - y0, 1.0f}) / std::max(zoom, 0.1f);
    const float turn = turnDegrees * std::numbers::pi_v<float> / 180.0f;
    const float cosT = std::cos(turn), sinT = std::sin(turn);

    // 64 samples a side: 4 by 4 for each outline cell and 8 by 8 for each layout cell.
    constexpr int n = kShapeSide * kSamples;
    std::array<float, kLayoutSide * kLayoutSide * 3> colourSums{};
    std::array<float, kColourBins> bins{};
    struct Point {
        float weight;
        float rgb[3];
    };
    std::vector<Point> points;
    points.reserve(n * n);
    float lightSum = 0, weightSum = 0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // The square's point, turned about the object's centre (image y points down).
            const float u = ((i + 0.5f) / n - 0.5f) * side;
            const float v = ((j + 0.5f) / n - 0.5f) * side;
            const float px = cx + u * cosT + v * sinT;
            const float py = cy - u * sinT + v * cosT;
            // Beyond the frame there is no object, and colour reads as white.
            Point p{sample(object, t.width, t.height, 1, 0, px, py, 0.0f), {}};
            for (int c = 0; c < 3; ++c)
                p.rgb[c] = sample(t.rgb, t.width, t.height, 3, c, px, py, 1.0f);
            // Sample i = 10, j = 10 falls in outline cell 2 * 16 + 2 = 34 and layout cell 1 * 8 +
            // 1 = 9.
            const int shapeCell = (j / kSamples) * kShapeSide + i / kSamples;
            f.shape[static_cast<std::size_t>(shapeCell)] += p.weight;
            const int layoutCell = (j * kLayoutSide / n) * kLayoutSide + i * kLayoutSide / n;
            f.layoutWeight[static_cast<std::size_t>(layoutCell)] += p.weight;
            // Colour counts by object share, so the background hardly tints a cell at the outline.
            for (int c = 0; c < 3; ++c)
                colourSums[static_cast<std::size_t>(layoutCell * 3 + c)] += p.weight * p.rgb[c];
            lightSum += p.weight * lightness(p.rgb[0], p.rgb[1], p.rgb[2]);
            weightSum += p.weight;
            points.push_back(p);
        }
    }
    for (float& s : f.shape) s /= kSamples * kSamples;
    const float meanLightness = weightSum > 0 ? lightSum / weightSum : 1.0f;
    constexpr float perLayoutCell = static_cast<float>(n / kLayoutSide) * (n / kLayoutSide);
    for (int cell = 0; cell < kLayoutSide * kLayoutSide; ++cell) {
        const float w = f.layoutWeight[static_cast<std::size_t>(cell)];
        float* out = &f.layout[static_cast<std::size_t>(cell) * 3];
        const float* sum = &colourSums[static_cast<std::size_t>(cell) * 3];
        const float total = sum[0] + sum[1] + sum[2];
        // Cells with no object or almost black ones keep zeros, as their shares would come from a
        // division by nearly nothing.
        if (w > 1e-3f && total > 1e-4f) {
            out[0] = sum[0] / total;
            out[1] = sum[1] / total;
            out[2] = lightness(sum[0] / w, sum[1] / w, sum[2] / w) / std::max(meanLightness, 1e-3f);
        }
        // Scaled to 0 to 1 only now, because the averages above need the raw sum.
        f.layoutWeight[static_cast<std::size_t>(cell)] = w / perLayoutCell;
    }
    for (const Point& p : points) {
        if (p.weight > 0)
            bins[static_cast<std::size_t>(colourBin(p.rgb, meanLightness))] += p.weight;
    }
    if (weightSum > 0) {
        // Dividing by the total weight makes histograms of large and small objects comparable.
        for (std::size_t b = 0; b < bins.size(); ++b) f.colours[b] = bins[b] / weightSum;
    }
    return f;
}

// Lower is nearer, and the order of the arguments does not matter. The outline part is the mean
// difference per cell, at most 1.
float PictureFeatures::distance(const PictureFeatures& a, const PictureFeatures& b) {
    float shape = 0;
    for (std::size_t i = 0; i < a.shape.size(); ++i) shape += std::abs(a.shape[i] - b.shape[i]);
    shape /= static_cast<float>(a.shape.size());

    float layout = 0, layoutWeight = 0;
    for (std::size_t cell = 0; cell < a.layoutWeight.size(); ++cell) {
        // The smaller weight counts, so colours are compared only where both pictures have object:
        // 1.0 against 0.5 counts as 0.5.
        const float w = std::min(a.layoutWeight[cell], b.layoutWeight[cell]);
        if (w <= 0) continue;
        const float* p = &a.layout[cell * 3];
        const float* q = &b.layout[cell * 3];
        // Chromaticity outweighs lightness, which varies more with the light. Differences of 0.05,
        // 0.03 and 0.2 give 3 * 0.08 + 0.5 * 0.2 = 0.34.
        layout += w * (3.0f * (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1])) +
                       0.5f * std::abs(p[2] - q[2]));
        layoutWeight += w;
    }
    // Objects that share no cell get a fixed 1 rather than the 0 of a perfect match.
    layout = layoutWeight > 0 ? layout / layoutWeight : 1.0f;

    float common = 0;
    for (std::size_t i = 0; i < a.colours.size(); ++i)
        common += std::min(a.colours[i], b.colours[i]);
    // The shared part of two histograms is 1 when they are equal and 0 when they have no colour in
    // common, so colours add up to 0.7.
    return shape + layout + 0.7f * (1.0f - common);
}

}  // namespace wordsky::server
