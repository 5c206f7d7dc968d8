#include "reader/command_keys.h"

#include <cstdio>
#include <string>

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

// What a command changed, told over the picture for a moment.
void note_volume() {
  std::string text = "volume ";
  text.append(std::to_string(reader_state.music_volume));
  if (reader_state.music_volume == kMutedVolume) text.append(" (muted)");
  display.show_note(text.c_str());
}

std::string step_text(float step) {
  char number[32];
  std::snprintf(number, sizeof number, "%.1f", double(step));
  std::string text = "scroll step ";
  text.append(number);
  return text;
}

void reset_settings() {
  Settings& settings = reader_state.settings;
  settings.scroll_step = kDefaultScrollStep;
  settings.scroll_frames = kDefaultScrollFrames;
  settings.music_volume = kDefaultMusicVolume;
  reader_state.music_volume = kDefaultMusicVolume;
  apply_music_volume();
  std::string text = step_text(settings.scroll_step);
  text.append(", volume ").append(std::to_string(reader_state.music_volume));
  display.show_note(text.c_str());
}

void save_screenshot() {
  show_loading_image();
  exit_on_failure(save_page_picture(document.canvas, document.max_scroll, reader_state.current_page));
  // The page comes back over the loading picture.
  reader_state.redraw_frames = 2;
  std::string text = "saved ";
  text.append(screenshot_file_name(reader_state.current_page));
  display.show_note(text.c_str());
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
  bool step_changed = false;

  if (state.last_key == kKeyF8) toggle_display();
  if (state.last_key == kKeyEnter && state.alt_down == 1) toggle_display();
  if (state.last_key == kKeyKeypadMinus) {
    if (state.ctrl_down == 1) {
      settings.scroll_step = change_scroll_step(settings.scroll_step, -kScrollStepChange);
      step_changed = true;
    } else {
      // Tested before the subtraction: a volume from the settings file may be the lowest integer.
      state.music_volume = state.music_volume <= 0 ? 0 : state.music_volume - 1;
      apply_music_volume();
      note_volume();
    }
  }
  if (state.last_key == kKeyKeypadPlus) {
    if (state.ctrl_down == 1) {
      settings.scroll_step = change_scroll_step(settings.scroll_step, kScrollStepChange);
      step_changed = true;
    } else {
      // A volume above 99 can only come from the settings file; it comes down to 99.
      state.music_volume = state.music_volume >= kMaxMusicVolume ? kMaxMusicVolume : state.music_volume + 1;
      apply_music_volume();
      note_volume();
    }
  }
  settings.scroll_step = clamp_scroll_step(settings.scroll_step);
  // Told as the clamp leaves it.
  if (step_changed) display.show_note(step_text(settings.scroll_step).c_str());
  if (state.last_key == kKeyR && state.ctrl_down == 1) reset_settings();
  if (state.last_key == kKeyS && state.ctrl_down == 1) save_screenshot();
  if (state.last_key == kKeyF1 && ignored_key != kKeyF1) open_help();
  if (state.last_key == kKeyF5) state.redraw_frames = 1;
  if (state.last_key == kKeyF2) {
    state.music_volume = state.music_volume == kMutedVolume ? kUnmutedVolume : kMutedVolume;
    apply_music_volume();
    note_volume();
  }
  state.last_key = 0;
}
