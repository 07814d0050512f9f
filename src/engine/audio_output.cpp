/*
 * Simulates playback on a clock moved by advance(): each voice stores its end time, and
 * isPlaying() compares that with now.
 */
#include "engine/audio_output.h"

#include <algorithm>

namespace wordsky {

AudioOutput::VoiceId NullAudioOutput::play(const AudioClip& clip, float, bool loop) {
    // Clears out voices that have run their length; the sign test spares loops, stored as -1.
    std::erase_if(voices_, [&](const Voice& v) { return v.endsAt >= 0 && v.endsAt <= now_; });
    const VoiceId id = next_++;
    voices_.push_back({id, loop ? -1.0 : now_ + clip.durationSeconds});
    return id;
}

void NullAudioOutput::stop(VoiceId voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

bool NullAudioOutput::isPlaying(VoiceId voice) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) {
        return v.id == voice && (v.endsAt < 0 || v.endsAt > now_);
    });
}

}  // namespace wordsky
