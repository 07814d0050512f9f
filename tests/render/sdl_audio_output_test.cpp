// The mixer output on SDL's dummy audio driver (no sound card needed; it consumes audio in
// real time), and the silent fallback when no device opens.

#include "engine/sdl/sdl_audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "render/render_test_support.h"

namespace wordsky::testing {
namespace {

// Plays small sound files through a real SDL output and follows each voice by the id that play
// returns, until it ends or is stopped. The fixture selects the dummy driver through the
// environment and only then builds the output, because the choice has to be in place when SDL
// opens its device. The clips are WAV files written by hand into a temporary directory, so no
// sound assets are needed. Because the driver runs in real time, the tests poll a condition with a
// deadline instead of counting steps. The fallback test does without the fixture and asks the
// factory for an output under an unusable driver name.
void writeLE(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A mono 16-bit PCM WAV of `seconds` of a quiet tone.
void writeWav(const std::filesystem::path& file, double seconds) {
    const std::uint32_t rate = 22050;
    // Truncates to whole samples: 0.05 s at 22050 Hz is 1102.5, so 1102 samples and 2204 bytes of
    // data.
    const auto samples = static_cast<std::uint32_t>(rate * seconds);
    std::ofstream out(file, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of format chunk and 8 of
    // data header make 36, plus two bytes per sample.
    writeLE(out, 36 + samples * 2, 4);
    out.write("WAVEfmt ", 8);
    writeLE(out, 16, 4);
    writeLE(out, 1, 2);  // PCM
    writeLE(out, 1, 2);  // mono
    writeLE(out, rate, 4);
    // Bytes per second, 44100 for two-byte mono samples, followed by the bytes per sample frame
    // and the bits per sample.
    writeLE(out, rate * 2, 4);
    writeLE(out, 2, 2);
    writeLE(out, 16, 2);
    out.write("data", 4);
    writeLE(out, samples * 2, 4);
    // A square wave that flips every 25 samples: a period of 50 samples is 441 Hz. 0xFFFF - 1000
    // is 64535, which reads as -1001 in signed 16 bits, the mirror of 1000 to within one step.
    for (std::uint32_t i = 0; i < samples; ++i)
        writeLE(out, (i / 25) % 2 ? 1000 : 0xFFFF - 1000, 2);
}

// Waits (up to two seconds) until `done` holds; the dummy driver plays in real time.
template <typename Fn>
bool eventually(Fn done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more try after the deadline, so a condition that came true during the last sleep still
    // counts.
    return done();
}

class DummyAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir_ = freshTempDir("audio");
        output_ = std::make_unique<SdlAudioOutput>();
        if (!output_->ok()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    void TearDown() override {
        // Closes the output while its driver setting and clip files still exist.
        output_.reset();
        unsetenv("SDL_AUDIODRIVER");
        std::filesystem::remove_all(dir_);
    }
    AudioClip clip(const std::string& name, double seconds) {
        const auto file = dir_ / (name + ".wav");
        writeWav(file, seconds);
        return {name, file, seconds};
    }
    std::filesystem::path dir_;
    std::unique_ptr<SdlAudioOutput> output_;
};

TEST_F(DummyAudio, AOneShotPlaysUntilItsEnd) {
    const auto id = output_->play(clip("blip", 0.05), 0.7f, false);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(output_->isPlaying(id));
    EXPECT_TRUE(eventually([&] { return !output_->isPlaying(id); }));
}

TEST_F(DummyAudio, ALoopPlaysUntilStoppedAndVolumeZeroKeepsItPlaying) {
    const auto loop = output_->play(clip("music", 0.05), 1.0f, true);
    // The one-shot serves as the clock: both clips last 0.05 s, so a loop that still plays after
    // the shot has ended must have started over.
    const auto shot = output_->play(clip("blip", 0.05), 1.0f, false);
    ASSERT_NE(loop, 0u);
    ASSERT_TRUE(eventually([&] { return !output_->isPlaying(shot); }));
    output_->setVolume(loop, 0.0f);  // muted, not stopped
    EXPECT_TRUE(output_->isPlaying(loop));
    output_->stop(loop);
    EXPECT_FALSE(output_->isPlaying(loop));
}

TEST_F(DummyAudio, ManyVoicesAtOnceAllPlay) {
    const AudioClip c = clip("long", 1.0);
    std::vector<AudioOutput::VoiceId> ids;
    // One second per clip is long enough for the first voice to be still playing when the fortieth
    // has started and all are checked.
    for (int i = 0; i < 40; ++i) ids.push_back(output_->play(c, 0.5f, false));
    for (auto id : ids) EXPECT_TRUE(output_->isPlaying(id));
    for (auto id : ids) output_->stop(id);
}

TEST_F(DummyAudio, AClipThatCannotBeDecodedDoesNotPlay) {
    const auto file = dir_ / "broken.ogg";
    std::ofstream(file) << "not a sound";
    const auto id = output_->play({"broken", file, 1.0}, 1.0f, false);
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(output_->isPlaying(id));
}

TEST(AudioFallback, WithoutADeviceTheGameRunsSilentOnTheNullOutput) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto output = createAudioOutput();
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(output, nullptr);
    // A non-null pointer would also fit a working device, so the cast checks the type itself.
    EXPECT_NE(dynamic_cast<NullAudioOutput*>(output.get()), nullptr);
}

}  // namespace
}  // namespace wordsky::testing
