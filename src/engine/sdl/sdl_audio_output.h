#pragma once

#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_output.h"

namespace wordsky {

/// Plays sounds through SDL_mixer: Ogg Vorbis and WAV clips, decoded on first use and kept,
/// each voice on a mixer channel of its own (more channels are opened when all are busy).
/// A voice stops being "playing" when its clip ends or another voice took its channel.
class SdlAudioOutput : public AudioOutput {
  public:
    /// Opens the default audio device; check `ok()`.
    SdlAudioOutput();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    /// True when the device opened.
    bool ok() const { return open_; }
    VoiceId play(const AudioClip& clip, float volume, bool loop) override;
    void setVolume(VoiceId voice, float volume) override;
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;

  private:
    Mix_Chunk* chunk(const AudioClip& clip);
    /// The channel of `voice` while it still owns one, else -1.
    int channelOf(VoiceId voice) const;

    struct ChunkFree {
        void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
    };
    bool audioStarted_ = false;
    bool open_ = false;
    std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkFree>> chunks_;
    std::vector<VoiceId> channelVoice_;  ///< the voice each channel last started
    VoiceId next_ = 1;
};

/// The audio output of the game window: the mixer, or - without an audio device -
/// `NullAudioOutput`, after saying once in the log that the game runs silent.
std::unique_ptr<AudioOutput> createAudioOutput();

}  // namespace wordsky
