#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordsky {

/// Mono 16-bit speech.
struct SpeechAudio {
    int sampleRate = 0;  ///< in samples per second
    std::vector<std::int16_t> samples;
};

/// Reads a mono 16-bit PCM WAV. The data chunk may claim more bytes than follow (a synthesizer
/// that streams to a pipe cannot know the length); what follows is taken. nullopt for any other
/// format.
std::optional<SpeechAudio> parseWav(std::string_view bytes);

/// A mono 16-bit PCM WAV file of `audio`.
std::string wavBytes(const SpeechAudio& audio);

/// `audio` without the quiet lead-in and tail: samples quieter than `thresholdDb` (dB below full
/// scale) at either end are dropped, keeping `paddingSeconds` of them so the first sound is not
/// clipped. Silence throughout gives empty audio.
SpeechAudio trimSilence(const SpeechAudio& audio, double thresholdDb, double paddingSeconds);

/// `audio` scaled so that its RMS level is `targetRmsDb` (dB below full scale), but never so far
/// that a peak goes above `peakCeilingDb`. Silent audio is returned unchanged.
SpeechAudio normaliseLoudness(const SpeechAudio& audio, double targetRmsDb, double peakCeilingDb);

/// RMS level of `audio` in dB below full scale; -infinity for silence.
double rmsLevelDb(const SpeechAudio& audio);

/// Highest absolute sample level in dB below full scale; -infinity for silence.
double peakLevelDb(const SpeechAudio& audio);

}  // namespace wordsky
