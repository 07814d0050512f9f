#pragma once

#include <memory>
#include <string>

#include "engine/resources.h"

namespace wordsky {

/// Where sounds go. The window uses a mixer; tests and servers use `NullAudioOutput`.
/// A voice is one playing clip; ids are never reused.
class AudioOutput {
  public:
    using VoiceId = std::uint64_t;
    virtual ~AudioOutput() = default;
    /// Starts `clip` at `volume` (0..1); returns 0 when it cannot play.
    virtual VoiceId play(const AudioClip& clip, float volume, bool loop) = 0;
    virtual void setVolume(VoiceId voice, float volume) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual bool isPlaying(VoiceId voice) const = 0;
    /// Advances time for outputs that track it themselves (seconds of real time).
    virtual void advance(double seconds) { (void)seconds; }
};

/// Plays nothing, but keeps each voice "playing" for the clip's length so that game logic
/// waiting for a sound to end behaves as it would with speakers.
class NullAudioOutput : public AudioOutput {
  public:
    VoiceId play(const AudioClip& clip, float volume, bool loop) override;
    void setVolume(VoiceId, float) override {}
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;
    void advance(double seconds) override { now_ += seconds; }

  private:
    struct Voice {
        VoiceId id;
        double endsAt;  ///< < 0 loops until stopped
    };
    std::vector<Voice> voices_;
    VoiceId next_ = 1;
    double now_ = 0.0;
};

}  // namespace wordsky
