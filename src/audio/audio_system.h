// The game's sound: nine synthesised effects played through a pool of four
// voices each, and a synthesised 32-second music loop streamed endlessly by
// callback. Everything is built in AudioSystem_Init; without an audio device
// the module stays silent and every call is harmless.
//
// Frame loop use: AudioSystem_Init() once after the fonts,
// AudioSystem_SetMuted(<sound switched off in the settings>) and
// AudioSystem_Update(dt) every match frame, AudioSystem_Close() at shutdown.
#pragma once

// Effect ids, the argument of AudioSystem_PlaySFX.
enum SfxId : int {
    SFX_HEAVY_SHOT = 0,  // muzzle flash of projectile kinds 1 and 4
    SFX_LASER = 1,       // muzzle flash of projectile kind 0
    SFX_SHOT = 2,        // muzzle flash of kind 2 and any other kind
    SFX_EXPLOSION = 3,   // explosions, blast impacts, orbital strike launch
    SFX_PULSE = 4,       // muzzle flash of projectile kinds 3 and 5
    SFX_CLICK = 5,       // interface clicks and selections
    SFX_PLACE = 6,       // a building placed
    SFX_ORDER = 7,       // an order acknowledged
    SFX_DENIED = 8,      // a refused action
    SFX_COUNT = 9,
};

// Opens the device (unless already open), synthesises the effects and the
// music and starts the music stream. Does nothing when already ready; on a
// missing device logs a warning and leaves the module not ready.
void AudioSystem_Init(void);
// Before AudioSystem_Init: leave the music loop to later frames
// (AudioSystem_PrepareMusic) instead of making it during start-up, which it
// would otherwise lengthen by half. The effects are made at once either way.
void AudioSystem_DeferMusic(bool defer);
// Renders up to `beats` more beats of a deferred loop and starts the music
// stream once it is complete; the samples are those of a loop made at once.
// True when the loop is ready (or there is none to make).
bool AudioSystem_PrepareMusic(int beats);
// Stops and releases the stream, the music loop and every voice, closes the
// device. Only when ready.
void AudioSystem_Close(void);
// Once per frame (game thread): music volume glide toward its target (0
// while muted), the beat clock, and restarting the stream if it stopped.
// Only when ready; a negative or non-finite dt counts as 0.
void AudioSystem_Update(float dt);

// Plays effect `id` (0..8) on its next voice; a fifth quick play of one id
// cuts off the first. Nothing when not ready, muted, with the effect volume
// at 0.001 or below, or with an id outside 0..8 (the voice index then stays).
void AudioSystem_PlaySFX(int id);

// Volumes are stored clamped to [0, 1] (NaN counts as 0), ready or not.
void AudioSystem_SetSFXVolume(float volume);
void AudioSystem_SetMusicVolume(float volume);
float AudioSystem_GetSFXVolume(void);
float AudioSystem_GetMusicVolume(void);

// Muting silences the music at once and effects from the next play; the
// music fades back in over about 0.3 s after un-muting.
void AudioSystem_SetMuted(bool muted);
bool AudioSystem_IsMuted(void);
void AudioSystem_ToggleMute(void);
bool AudioSystem_IsReady(void);

// The musical position estimated from frame time: bar 0..15, beat 0..63.
int AudioSystem_GetCurrentBar(void);
int AudioSystem_GetCurrentBeat(void);

// The music stream's callback (audio thread): fills `frames` interleaved
// stereo int16 frames from the loop, scaled by the music volume (0 while
// muted). Writes nothing when the module is not ready or has no loop.
void AudioSystem_MusicCallback(void *buffer, unsigned int frames);

// ---- Read-only queries for tests and tools; the game does not call them.

// The voice the next play of `id` will use (0..3), or -1 for an id outside 0..8.
int AudioSystem_GetSFXVoiceIndex(int id);
// Whether voice `voice` (0..3) of effect `id` is sounding.
bool AudioSystem_IsSFXVoicePlaying(int id, int voice);
// The smoothed music volume the callback applies while not muted.
float AudioSystem_GetAppliedMusicVolume(void);
// The next loop frame the callback will stream.
int AudioSystem_GetMusicFrameCursor(void);
