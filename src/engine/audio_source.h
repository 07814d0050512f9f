#pragma once

#include <string>
#include <vector>

#include "engine/audio_output.h"
#include "engine/component.h"

namespace wordsky {

/// Plays sounds on the world's audio output: one main clip (music, a spoken word) and any
/// number of one-shots. Volume 0..1; mute silences without stopping.
class AudioSource : public Component {
  public:
    std::string typeName() const override { return "AudioSource"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;
    void onDestroy() override;

    /// Resource path of the main clip, e.g. "Words/Sounds/apple/apple_English".
    const std::string& clip() const { return clip_; }
    void setClip(std::string path) { clip_ = std::move(path); }
    float volume() const { return volume_; }
    void setVolume(float volume);
    bool mute() const { return mute_; }
    void setMute(bool mute);
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    /// Starts the main clip from the beginning (stops the previous one).
    void play();
    void stop();
    bool isPlaying() const;
    /// True while the output still plays the main clip or a one-shot of this source.
    bool isSounding() const;
    /// Plays `clip` once at `volume * volumeScale`, alongside anything else.
    void playOneShot(const std::string& clip, float volumeScale = 1.0f);
    /// Plays `clip` (a sound that is no resource, such as a downloaded file) once, likewise.
    void playOneShot(const AudioClip& clip, float volumeScale = 1.0f);
    /// The last clip started on this source (main or one-shot), for tests and dumps.
    const std::string& lastPlayed() const { return lastPlayed_; }

  private:
    float effectiveVolume(float scale = 1.0f) const { return mute_ ? 0.0f : volume_ * scale; }

    std::string clip_;
    std::string lastPlayed_;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool loop_ = false;
    bool playOnAwake_ = false;
    AudioOutput::VoiceId voice_ = 0;
    struct OneShot {
        AudioOutput::VoiceId voice;
        float scale;
    };
    std::vector<OneShot> oneShots_;
};

}  // namespace wordsky
