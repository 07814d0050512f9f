/*
 * Plays clips through SDL_mixer and gives each started sound its own voice id. Starting a sound
 * takes its decoded chunk from a cache, finds a free channel and records the id in that channel's
 * slot; later calls search the slots for the id, so one whose channel was reused matches nothing
 * and is ignored. The constructor notes how far startup got, and the destructor undoes just those
 * steps.
 */
#include "engine/sdl/sdl_audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace wordsky {
namespace {

constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 256;

// Clamping comes first, so out-of-range volumes stay within the mixer's 0 to 128; 0.5 becomes 64.
int mixerVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

SdlAudioOutput::SdlAudioOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    audioStarted_ = true;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return;
    open_ = true;
    Mix_Init(MIX_INIT_OGG);
    channelVoice_.assign(static_cast<std::size_t>(Mix_AllocateChannels(kInitialChannels)), 0);
}

SdlAudioOutput::~SdlAudioOutput() {
    if (open_) {
        // Channels are halted before their chunks go, and the chunks are released while the mixer
        // is still open, since SDL_mixer must not free them after closing.
        Mix_HaltChannel(-1);
        chunks_.clear();
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The cache keeps ownership of the returned chunk; null means the clip could not be opened or
// decoded.
Mix_Chunk* SdlAudioOutput::chunk(const AudioClip& clip) {
    const std::string key = clip.file.string();
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second.get();
    // The file is opened and closed here: SDL_mixer 2.6 does not close a source it was handed
    // to own when it cannot decode it, which leaked the open file of every broken clip.
    SDL_RWops* file = SDL_RWFromFile(key.c_str(), "rb");
    Mix_Chunk* loaded = file ? Mix_LoadWAV_RW(file, 0) : nullptr;
    if (file) SDL_RWclose(file);
    if (!loaded)
        warnOnce("sound:" + key,
                 "sound \"" + clip.name + "\" cannot be decoded: " + Mix_GetError());
    // A clip that failed stays failed: no decoding attempt on every play.
    chunks_[key].reset(loaded);
    return loaded;
}

AudioOutput::VoiceId SdlAudioOutput::play(const AudioClip& clip, float volume, bool loop) {
    if (!open_) return 0;
    Mix_Chunk* c = chunk(clip);
    if (!c) return 0;
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    // With every channel busy the pool doubles, 16 to 32 and so on up to 256, and the play is
    // retried once. At the limit the new sound is dropped and 0 is returned.
    if (channel < 0 && static_cast<int>(channelVoice_.size()) < kMaxChannels) {
        channelVoice_.resize(static_cast<std::size_t>(
                                 Mix_AllocateChannels(static_cast<int>(channelVoice_.size()) * 2)),
                             0);
        channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (channel < 0 || channel >= static_cast<int>(channelVoice_.size())) return 0;
    Mix_Volume(channel, mixerVolume(volume));
    const VoiceId id = next_++;
    // Overwriting the slot retires the id of the sound that used this channel before.
    channelVoice_[static_cast<std::size_t>(channel)] = id;
    return id;
}

int SdlAudioOutput::channelOf(VoiceId voice) const {
    // Zero marks an empty slot, so searching for it would find an unused channel.
    if (voice == 0) return -1;
    const auto it = std::find(channelVoice_.begin(), channelVoice_.end(), voice);
    return it == channelVoice_.end() ? -1 : static_cast<int>(it - channelVoice_.begin());
}

void SdlAudioOutput::setVolume(VoiceId voice, float volume) {
    const int channel = channelOf(voice);
    if (channel >= 0) Mix_Volume(channel, mixerVolume(volume));
}

void SdlAudioOutput::stop(VoiceId voice) {
    const int channel = channelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channelVoice_[static_cast<std::size_t>(channel)] = 0;
}

bool SdlAudioOutput::isPlaying(VoiceId voice) const {
    const int channel = channelOf(voice);
    // A sound that ends by itself leaves its id in the slot, so the mixer has to be asked as well.
    return channel >= 0 && Mix_Playing(channel) != 0;
}

std::unique_ptr<AudioOutput> createAudioOutput() {
    auto mixer = std::make_unique<SdlAudioOutput>();
    if (mixer->ok()) return mixer;
    warnOnce("no-audio-device",
             std::string("no audio device (") + SDL_GetError() + "); the game runs silent");
    return std::make_unique<NullAudioOutput>();
}

}  // namespace wordsky
