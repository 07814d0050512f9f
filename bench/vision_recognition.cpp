// How well and how fast the reference server names the word of a photographed word picture.
// Every word picture is photographed under five distortions (cut closer, small in the frame,
// turned by 10 degrees, 30 % darker or lighter, on a coloured background), each as the client
// sends it (JPEG quality 75), and recognised as an upload is: decoded, reduced to features and
// matched against every word picture.
// Goals: top-1 at least 90 % and top-5 at least 98 % on each distortion, under 50 ms a photo.
// The camera screen's own photo (a still camera showing the picture, cropped as the client
// crops) is measured too. Needs the generated media (build/generated).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>

#include "engine/picture.h"
#include "engine/still_camera.h"
#include "server/vision/picture_matcher.h"
#include "server/vision/sound_index.h"
#include "server/vision/vision_recognizer.h"
#include "server/word_catalog.h"
#include "vision/vision_capture.h"

namespace {

using namespace wordsky;
namespace fs = std::filesystem;

const fs::path kGenerated = fs::path(WORDSKY_BINARY_DIR) / "generated";

struct Fixture {
    server::WordCatalog words = server::loadWordCatalog(WORDSKY_RESOURCES_DIR);
    server::SoundIndex sounds = server::SoundIndex::scan(kGenerated / "Words" / "Sounds", words);
    double startSeconds = 0;
    std::unique_ptr<server::VisionRecognizer> recognizer;
    /// The word pictures: English name and picture.
    std::vector<std::pair<std::string, Picture>> pictures;

    Fixture() {
        const auto start = std::chrono::steady_clock::now();
        recognizer = std::make_unique<server::VisionRecognizer>(
            words, kGenerated / "Words" / "Images", sounds);
        startSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::map<std::string, bool> seen;
        for (const auto& word : words.words()) {
            const std::string& english = word.names[0];
            if (seen[english]) continue;
            seen[english] = true;
            if (auto p = loadPicture(kGenerated / "Words" / "Images" / (english + ".png")))
                pictures.emplace_back(english, std::move(*p));
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

/// `picture` turned by `degrees` (counter-clockwise) on a transparent square that holds it.
Picture turned(const Picture& picture, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const int side = static_cast<int>(std::ceil(std::hypot(picture.width, picture.height)));
    Picture out(side, side, 0x00000000);
    const double c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double u = x + 0.5 - side / 2.0, v = y + 0.5 - side / 2.0;
            const double sx = u * c - v * s + picture.width / 2.0;
            const double sy = u * s + v * c + picture.height / 2.0;
            out.setPixel(x, y, picture.pixel(static_cast<int>(sx), static_cast<int>(sy)));
        }
    }
    return out;
}

/// `picture` drawn `size` pixels large, centred at (cx, cy), on a `w` × `h` ground of `colour`.
Picture onGround(const Picture& picture, int w, int h, std::uint32_t colour, int size, int cx,
                 int cy) {
    Picture out(w, h, colour);
    drawPictureInto(out, picture, cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2);
    return out;
}

std::uint32_t hueColour(int index) {
    // Saturated colours round the hue circle, as a coloured table or wall would be.
    const double h = std::fmod(index * 47.0, 360.0) / 60.0;
    const double v = 0.8, s = 0.6, c = v * s, x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1)
        r = c, g = x;
    else if (h < 2)
        r = x, g = c;
    else if (h < 3)
        g = c, b = x;
    else if (h < 4)
        g = x, b = c;
    else if (h < 5)
        r = x, b = c;
    else
        r = c, b = x;
    auto byte = [&](double value) { return static_cast<std::uint32_t>((value + v - c) * 255); };
    return (byte(r) << 24) | (byte(g) << 16) | (byte(b) << 8) | 0xFF;
}

Picture brightened(Picture p, double factor) {
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c)
            p.rgba[i + c] = static_cast<std::uint8_t>(std::min(255.0, p.rgba[i + c] * factor));
    }
    return p;
}

/// The camera screen's photo: the still camera's frame with the picture inside the part the
/// photo keeps, cropped as the client crops.
Picture cameraPhoto(const Picture& picture) {
    Picture frame(1080, 1920, 0xF2F2F2FF);
    drawPictureInto(frame, picture, 140, 776, 640, 1276);
    return vision::capturePhoto(frame);
}

enum Distortion { Crop, Scale, Turn, Darker, Lighter, Background, Camera, DistortionCount };
const char* kNames[] = {"crop",        "scale",      "rotation 10", "darker 30%",
                        "lighter 30%", "background", "camera"};

Picture photoOf(const Picture& picture, int index, Distortion d) {
    switch (d) {
        case Crop: {
            // The picture 512 pixels large, the photo cut 10 % into it on every side.
            const Picture whole = onGround(picture, 640, 640, 0xFFFFFFFF, 512, 320, 320);
            return whole.cropped(115, 115, 525, 525);
        }
        case Scale:
            return onGround(picture, 640, 480, 0xFFFFFFFF, 150, 250 + index % 5 * 30, 220);
        case Turn:
            return onGround(turned(picture, index % 2 ? 10.0 : -10.0), 560, 560, 0xFFFFFFFF, 560,
                            280, 280);
        case Darker:
        case Lighter:
            return brightened(onGround(picture, 560, 560, 0xF2F2F2FF, 400, 280, 280),
                              d == Lighter ? 1.3 : 0.7);
        case Background:
            return onGround(picture, 560, 560, hueColour(index), 400, 280, 280);
        case Camera:
        case DistortionCount:
            break;
    }
    return cameraPhoto(picture);
}

/// The photo as the client uploads it and the server reads it.
std::optional<server::Thumbnail> upload(const Picture& photo) {
    return server::PictureMatcher::thumbnailOf(encodeJpeg(photo, 75));
}

void BM_RecognitionAccuracy(benchmark::State& state) {
    Fixture& f = fixture();
    const auto d = static_cast<Distortion>(state.range(0));
    int top1 = 0, top5 = 0, total = 0;
    std::vector<std::string> misses;
    for (auto _ : state) {
        top1 = top5 = total = 0;
        misses.clear();
        for (std::size_t i = 0; i < f.pictures.size(); ++i) {
            const auto& [english, picture] = f.pictures[i];
            const auto thumbnail = upload(photoOf(picture, static_cast<int>(i), d));
            ++total;
            if (!thumbnail) continue;
            const auto reply = f.recognizer->recognise(*thumbnail, 0);
            for (std::size_t r = 0; r < reply.size(); ++r) {
                if (reply[r]["description"] != english) continue;
                top5 += 1;
                top1 += r == 0 ? 1 : 0;
            }
            if (reply.empty() || reply[0]["description"] != english)
                misses.push_back(english + " -> " +
                                 (reply.empty() ? "" : reply[0]["description"].get<std::string>()));
        }
    }
    state.counters["pictures"] = total;
    state.counters["top1_pct"] = 100.0 * top1 / std::max(1, total);
    state.counters["top5_pct"] = 100.0 * top5 / std::max(1, total);
    state.SetLabel(kNames[d]);
    if (std::getenv("VISION_BENCH_MISSES")) {
        std::cerr << kNames[d] << ": " << misses.size() << " misses\n";
        for (const auto& m : misses) std::cerr << "  " << m << "\n";
    }
}
BENCHMARK(BM_RecognitionAccuracy)
    ->DenseRange(0, DistortionCount - 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One upload's work on the server: decoding the JPEG, the features and the match.
void BM_RecognitionPerPhoto(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<std::string> jpegs;
    for (std::size_t i = 0; i < f.pictures.size(); i += 37) {
        for (int d = 0; d < DistortionCount; ++d)
            jpegs.push_back(encodeJpeg(
                photoOf(f.pictures[i].second, static_cast<int>(i), static_cast<Distortion>(d)),
                75));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const auto thumbnail = server::PictureMatcher::thumbnailOf(jpegs[next++ % jpegs.size()]);
        benchmark::DoNotOptimize(f.recognizer->recognise(*thumbnail, 1));
    }
    state.counters["words"] = static_cast<double>(f.pictures.size());
    state.counters["start_ms"] = f.startSeconds * 1000.0;
}
BENCHMARK(BM_RecognitionPerPhoto)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
