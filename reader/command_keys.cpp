#include "reader/command_keys.h"

#include "display/display.h"
#include "page/screenshot.h"
#include "platform/audio.h"
#include "platform/fatal.h"
#include "reader/loading.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "reader/viewer.h"

float change_scroll_step(float step, double delta) { return float(double(step) + delta); }

float clamp_scroll_step(float step) {
  // Written as "not at least" so that a NaN counts as too small.
  if (!(double(step) >= kScrollStepChange)) return 0.1f;
  if (step > kMaxScrollStep) return kMaxScrollStep;
  return step;
}

void apply_music_volume() { set_global_volumes(reader_state.music_volume, -1, -1); }

namespace {

void reset_settings() {
  Settings& settings = reader_state.settings;
  settings.scroll_step = kDefaultScrollStep;
  settings.scroll_frames = kDefaultScrollFrames;
  settings.music_volume = kDefaultMusicVolume;
  reader_state.music_volume = kDefaultMusicVolume;
  apply_music_volume();
}

void save_screenshot() {
  show_loading_image();
  exit_on_failure(save_page_picture(document.canvas, document.max_scroll, reader_state.current_page));
  // The page comes back over the loading picture.
  reader_state.redraw_frames = 2;
}

void toggle_display() {
  display.toggle_display_mode();
  // After the switch, so that it stands over whatever its window messages set.
  reader_state.redraw_frames = 2;
}

}  // namespace

void handle_command_keys(int32_t ignored_key) {
  ReaderState& state = reader_state;
  Settings& settings = state.settings;

  if (state.last_key == kKeyF8) toggle_display();
  if (state.last_key == kKeyEnter && state.alt_down == 1) toggle_display();
  if (state.last_key == kKeyKeypadMinus) {
    if (state.ctrl_down == 1) {
      settings.scroll_step = change_scroll_step(settings.scroll_step, -kScrollStepChange);
    } else {
      // Tested before the subtraction: a volume from the settings file may be the lowest integer.
      state.music_volume = state.music_volume <= 0 ? 0 : state.music_volume - 1;
      apply_music_volume();
    }
  }
  if (state.last_key == kKeyKeypadPlus) {
    if (state.ctrl_down == 1) {
      settings.scroll_step = change_scroll_step(settings.scroll_step, kScrollStepChange);
    } else {
      // A volume above 99 can only come from the settings file; it comes down to 99.
      state.music_volume = state.music_volume >= kMaxMusicVolume ? kMaxMusicVolume : state.music_volume + 1;
      apply_music_volume();
    }
  }
  settings.scroll_step = clamp_scroll_step(settings.scroll_step);
  if (state.last_key == kKeyR && state.ctrl_down == 1) reset_settings();
  if (state.last_key == kKeyS && state.ctrl_down == 1) save_screenshot();
  if (state.last_key == kKeyF1 && ignored_key != kKeyF1) open_help();
  if (state.last_key == kKeyF5) state.redraw_frames = 1;
  if (state.last_key == kKeyF2) {
    state.music_volume = state.music_volume == kMutedVolume ? kUnmutedVolume : kMutedVolume;
    apply_music_volume();
  }
  state.last_key = 0;
}
