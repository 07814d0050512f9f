/*
 * Turns one component's clip settings into voices on the world's audio output. The main clip holds
 * a single voice id, with 0 meaning none, while one-shots sit in a list with their own scales so
 * that later volume and mute changes reach them too.
 */
#include "engine/audio_source.h"

#include <algorithm>

#include "engine/properties.h"
#include "engine/world.h"

namespace wordsky {

void AudioSource::configure(Properties& p, const std::vector<TemplateElement>&) {
    clip_ = p.string("clip", clip_);
    volume_ = std::clamp(p.number("volume", volume_), 0.0f, 1.0f);
    mute_ = p.boolean("mute", mute_);
    loop_ = p.boolean("loop", loop_);
    playOnAwake_ = p.boolean("playOnAwake", playOnAwake_);
}

void AudioSource::start() {
    if (playOnAwake_) play();
}

void AudioSource::onDestroy() {
    // stop() covers just the main voice, so the one-shots need their own loop.
    stop();
    for (const auto& shot : oneShots_) world().audio().stop(shot.voice);
    oneShots_.clear();
}

void AudioSource::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (!hasWorld()) return;
    if (voice_) world().audio().setVolume(voice_, effectiveVolume());
    for (const auto& shot : oneShots_)
        world().audio().setVolume(shot.voice, effectiveVolume(shot.scale));
}

void AudioSource::setMute(bool mute) {
    mute_ = mute;
    // Passes the unchanged volume again so that voices already sounding pick up the new
    // effectiveVolume().
    setVolume(volume_);
}

void AudioSource::play() {
    // Comes before the checks, so an empty or unknown clip still silences the old voice.
    stop();
    if (clip_.empty() || !hasWorld()) return;
    auto clip = world().resources().sound(clip_);
    if (!clip) return;
    voice_ = world().audio().play(*clip, effectiveVolume(), loop_);
    lastPlayed_ = clip_;
}

void AudioSource::stop() {
    if (voice_ && hasWorld()) world().audio().stop(voice_);
    voice_ = 0;
}

bool AudioSource::isPlaying() const {
    return voice_ && hasWorld() && world().audio().isPlaying(voice_);
}

bool AudioSource::isSounding() const {
    if (isPlaying()) return true;
    if (!hasWorld()) return false;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [&](const OneShot& s) { return world().audio().isPlaying(s.voice); });
}

void AudioSource::playOneShot(const std::string& path, float volumeScale) {
    if (path.empty() || !hasWorld()) return;
    if (auto clip = world().resources().sound(path)) playOneShot(*clip, volumeScale);
}

void AudioSource::playOneShot(const AudioClip& clip, float volumeScale) {
    if (!hasWorld()) return;
    auto& out = world().audio();
    // Ended one-shots are pruned on each new one, which keeps the list from growing.
    std::erase_if(oneShots_, [&](const OneShot& s) { return !out.isPlaying(s.voice); });
    // Id 0 means the output could not play, so there is nothing to track.
    if (auto voice = out.play(clip, effectiveVolume(volumeScale), false))
        oneShots_.push_back({voice, volumeScale});
    lastPlayed_ = clip.name;
}

}  // namespace wordsky
