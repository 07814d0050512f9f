/*
 * Parses and writes WAV data and prepares speech for use by trimming quiet ends and evening out
 * loudness. Levels are measured against a full scale of 32768 and expressed in dB, where 0 is the
 * maximum and quieter sound is negative. The audio functions return new values and leave their
 * input as it was.
 */
#include "content/words_speech.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace wordsky {
namespace {

constexpr double kFullScale = 32768.0;

// Reads a little-endian number from its last byte down: E8 03 gives 0x03E8, or 1000. The caller
// must have checked that the bytes exist.
std::uint32_t le(std::string_view bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value =
            (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}

void putLe(std::string& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Half of full scale (0.5) is about -6 dB. Zero has no logarithm and is reported as minus
// infinity, which normaliseLoudness tests for.
double toDb(double level) {
    return level <= 0 ? -std::numeric_limits<double>::infinity() : 20.0 * std::log10(level);
}

}  // namespace

std::optional<SpeechAudio> parseWav(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        return std::nullopt;
    }
    SpeechAudio audio;
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::size_t size = le(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (body + 16 > bytes.size()) return std::nullopt;
            const auto format = le(bytes, body, 2);
            const auto channels = le(bytes, body + 2, 2);
            const auto bits = le(bytes, body + 14, 2);
            if (format != 1 || channels != 1 || bits != 16) return std::nullopt;
            audio.sampleRate = static_cast<int>(le(bytes, body + 4, 4));
            haveFormat = true;
        } else if (id == "data") {
            // The samples cannot be interpreted before the format is known, so a data chunk that
            // comes first is rejected.
            if (!haveFormat) return std::nullopt;
            // A claimed size of 0xFFFFFFFF with 1000 bytes left gives 500 samples; an odd last
            // byte is dropped.
            const std::size_t length = std::min(size, bytes.size() - body) / 2;
            audio.samples.resize(length);
            // The bytes are copied unconverted, which relies on a little-endian machine.
            std::memcpy(audio.samples.data(), bytes.data() + body, length * 2);
            return audio;
        }
        // Chunks start at even offsets, so one of odd size is followed by a padding byte that its
        // size does not include.
        at = body + size + (size % 2);
    }
    return std::nullopt;
}

std::string wavBytes(const SpeechAudio& audio) {
    const auto dataSize = static_cast<std::uint32_t>(audio.samples.size() * 2);
    std::string out = "RIFF";
    // The 36 covers "WAVE" (4), the format chunk (24) and the data chunk header (8). Three samples
    // give a data size of 6 and 42 here.
    putLe(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);  // PCM
    putLe(out, 1, 2);  // mono
    putLe(out, static_cast<std::uint32_t>(audio.sampleRate), 4);
    putLe(out, static_cast<std::uint32_t>(audio.sampleRate) * 2, 4);
    putLe(out, 2, 2);
    putLe(out, 16, 2);
    out += "data";
    putLe(out, dataSize, 4);
    for (std::int16_t sample : audio.samples) putLe(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

SpeechAudio trimSilence(const SpeechAudio& audio, double thresholdDb, double paddingSeconds) {
    // A threshold of -40 dB gives 327.68, so samples of magnitude 328 and up count as loud.
    const double threshold = kFullScale * std::pow(10.0, thresholdDb / 20.0);
    auto loud = [&](std::int16_t sample) {
        return std::abs(static_cast<double>(sample)) >= threshold;
    };
    const auto first = std::find_if(audio.samples.begin(), audio.samples.end(), loud);
    SpeechAudio trimmed{audio.sampleRate, {}};
    if (first == audio.samples.end()) return trimmed;
    // base() of the reverse iterator points one past the last loud sample, which is the exclusive
    // end needed below.
    const auto last = std::find_if(audio.samples.rbegin(), audio.samples.rend(), loud).base();
    const auto padding = static_cast<std::ptrdiff_t>(paddingSeconds * audio.sampleRate);
    // Padding is limited to the samples that exist, so the range stays inside the recording.
    const auto begin = first - std::min(padding, first - audio.samples.begin());
    const auto end = last + std::min(padding, audio.samples.end() - last);
    trimmed.samples.assign(begin, end);
    return trimmed;
}

double rmsLevelDb(const SpeechAudio& audio) {
    if (audio.samples.empty()) return toDb(0);
    double sum = 0;
    for (std::int16_t sample : audio.samples) sum += static_cast<double>(sample) * sample;
    return toDb(std::sqrt(sum / static_cast<double>(audio.samples.size())) / kFullScale);
}

double peakLevelDb(const SpeechAudio& audio) {
    double peak = 0;
    for (std::int16_t sample : audio.samples)
        peak = std::max(peak, std::abs(static_cast<double>(sample)));
    return toDb(peak / kFullScale);
}

SpeechAudio normaliseLoudness(const SpeechAudio& audio, double targetRmsDb, double peakCeilingDb) {
    const double rms = rmsLevelDb(audio);
    if (!std::isfinite(rms)) return audio;
    // The smaller gain wins. With an RMS of -30, a peak of -10, a target of -20 and a ceiling of
    // -3, the choice is between 10 and 7 dB, so 7 is applied, a factor of about 2.24.
    const double gainDb = std::min(targetRmsDb - rms, peakCeilingDb - peakLevelDb(audio));
    const double gain = std::pow(10.0, gainDb / 20.0);
    SpeechAudio scaled{audio.sampleRate, {}};
    scaled.samples.reserve(audio.samples.size());
    for (std::int16_t sample : audio.samples) {
        const double value = std::round(sample * gain);
        // Positive full scale, 32768, does not fit in 16 bits, so a ceiling at or above 0 dB needs
        // this clamp.
        scaled.samples.push_back(static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0)));
    }
    return scaled;
}

}  // namespace wordsky
