// The reader's command keys: display switch, music volume and mute, scroll
// step, settings reset, page screenshot, forced redraw, and F1 help.
//
// Every viewer frame calls handle_command_keys once, after its own scroll keys.
// It runs at most one command for ReaderState.last_key and always ends by
// setting last_key to 0, so each key press acts in exactly one frame.
#pragma once

#include <cstdint>

#include "platform/keys.h"

inline constexpr int32_t kMaxMusicVolume = 99;
inline constexpr int32_t kMutedVolume = 0;
inline constexpr int32_t kUnmutedVolume = 50;
inline constexpr double kScrollStepChange = 0.1;
inline constexpr float kMaxScrollStep = 10.0f;

// Runs the command of ReaderState.last_key, if any, then clears last_key.
// A viewer passes F1 as ignored_key where help must not open (the help page
// itself); any other value lets F1 open help.
void handle_command_keys(int32_t ignored_key);

// Adds delta to the step in double precision and stores the sum as a float.
float change_scroll_step(float step, double delta);

// Keeps the step in [0.1, 10.0]: a step below the double 0.1, or not a number,
// becomes the float 0.1 (just above the double 0.1, so it passes next time).
float clamp_scroll_step(float step);

// Hands ReaderState.music_volume to the audio layer (sample and stream volumes
// left as they are).
void apply_music_volume();
