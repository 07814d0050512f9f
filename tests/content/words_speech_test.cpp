/*
 * Checks the speech helpers on generated tones, and the process runner on small system programs.
 * The audio tests share one signal builder and compare lengths and levels with values worked out
 * from its arguments. The process tests look at exit code, output and error text.
 */
#include "content/words_speech.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/words_process.h"

namespace wordsky {
namespace {

// Puts the same silence before and after a sine of 0.3 radians per sample. At rate 10000, a lead
// of 0.5 s and a tone of 0.2 s give 5000 + 2000 + 5000 samples. The amplitude is a share of full
// scale and must not exceed 1, or the 16-bit cast overflows.
SpeechAudio silenceToneSilence(int rate, double leadSeconds, double toneSeconds, double amplitude) {
    SpeechAudio audio{rate, {}};
    const int lead = static_cast<int>(leadSeconds * rate);
    const int tone = static_cast<int>(toneSeconds * rate);
    audio.samples.assign(static_cast<std::size_t>(lead), 0);
    for (int i = 0; i < tone; ++i) {
        audio.samples.push_back(static_cast<std::int16_t>(amplitude * 32767 * std::sin(i * 0.3)));
    }
    audio.samples.insert(audio.samples.end(), static_cast<std::size_t>(lead), 0);
    return audio;
}

TEST(SpeechTest, WavRoundTripsAndAStreamedLengthIsCutToWhatFollows) {
    const SpeechAudio audio = silenceToneSilence(22050, 0.01, 0.05, 0.5);
    std::string bytes = wavBytes(audio);
    auto parsed = parseWav(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sampleRate, 22050);
    EXPECT_EQ(parsed->samples, audio.samples);
    // A synthesizer writing to a pipe claims the largest length.
    bytes.replace(40, 4, "\xF0\xFF\xFF\x7F");
    // Bytes 40 to 43 are the data length, lowest byte first, so the header now claims 0x7FFFFFF0
    // bytes. The parser must settle for the samples that are there.
    parsed = parseWav(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->samples.size(), audio.samples.size());
}

TEST(SpeechTest, WavOtherThanMono16BitIsRefused) {
    std::string stereo = wavBytes(silenceToneSilence(8000, 0, 0.01, 0.5));
    // Byte 22 is the low byte of the channel count.
    stereo[22] = 2;
    EXPECT_FALSE(parseWav(stereo));
    EXPECT_FALSE(parseWav("RIFF"));
    EXPECT_FALSE(parseWav(std::string(64, 'x')));
}

TEST(SpeechTest, TrimKeepsTheSoundWithPaddingAndDropsSilence) {
    const int rate = 10000;
    const SpeechAudio audio = silenceToneSilence(rate, 0.5, 0.2, 0.5);
    const SpeechAudio trimmed = trimSilence(audio, -40, 0.03);
    // The tone itself (its first sample is 0, so it starts one sample late) plus 2 x 30 ms.
    EXPECT_NEAR(static_cast<double>(trimmed.samples.size()), 0.2 * rate + 2 * 0.03 * rate, 3);
    // A steady level of 3 lies about 81 dB below full scale, under the -40 dB threshold, so
    // nothing remains.
    EXPECT_TRUE(trimSilence(SpeechAudio{rate, std::vector<std::int16_t>(1000, 3)}, -40, 0.03)
                    .samples.empty());
}

TEST(SpeechTest, LoudnessReachesTheTargetUnlessAPeakWouldClip) {
    const SpeechAudio quiet = silenceToneSilence(10000, 0, 0.5, 0.01);
    EXPECT_NEAR(rmsLevelDb(normaliseLoudness(quiet, -20, -1)), -20, 0.1);
    // A spiky signal: reaching -10 dB RMS would push its peak past -1 dB.
    SpeechAudio spiky = quiet;
    spiky.samples[100] = 20000;
    // The spike of 20000 already peaks near -4.3 dB, so only about 3.3 dB of gain fits under the
    // -1 dB limit and the RMS target is missed.
    const SpeechAudio limited = normaliseLoudness(spiky, -10, -1);
    EXPECT_NEAR(peakLevelDb(limited), -1, 0.1);
    EXPECT_LT(rmsLevelDb(limited), -10);
    // Silence has no level to scale from, so it must come back unchanged.
    const SpeechAudio silent{10000, std::vector<std::int16_t>(50, 0)};
    EXPECT_EQ(normaliseLoudness(silent, -20, -1).samples, silent.samples);
}

TEST(ProcessTest, FeedsAndDrainsLargeDataWithoutShell) {
    // 3 MiB is more than a pipe usually holds, so the runner has to read output while it still
    // writes input; otherwise both sides would wait for each other.
    std::string input(3 << 20, 'a');
    input += "; echo not a shell";
    const ProcessResult result = runProcess({"cat"}, input);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, input);
    const ProcessResult failing = runProcess({"sh", "-c", "echo oops >&2; exit 3"}, "");
    EXPECT_EQ(failing.exitCode, 3);
    EXPECT_EQ(failing.errors, "oops\n");
}

TEST(ProcessTest, MissingProgramIsAFailureNotACrash) {
    EXPECT_NE(runProcess({"wordsky-no-such-program"}, "x").exitCode, 0);
    EXPECT_FALSE(programInPath("wordsky-no-such-program"));
    EXPECT_TRUE(programInPath("sh"));
}

}  // namespace
}  // namespace wordsky
