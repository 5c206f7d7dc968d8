#include "reader/startup.h"

#include "display/display.h"
#include "image/pcx.h"
#include "page/conventions.h"
#include "page/library_fonts.h"
#include "platform/audio.h"
#include "platform/fatal.h"
#include "platform/platform.h"
#include "reader/command_keys.h"
#include "reader/issue_folder.h"
#include "reader/loading.h"
#include "reader/reader_state.h"
#include "reader/settings.h"
#include "reader/soundtrack.h"
#include "reader/viewer.h"
#include "reader/window_procedure.h"

ResourceArchive library_archive;
ResourceArchive page_archive;
Document document;

namespace {

inline constexpr int kBitsPerPixel = 32;

LibraryFontStrips font_strips;

void bring_up_display(InstanceHandle instance) {
  display.register_window_class(instance, kWindowClassName, window_procedure);
  display.set_window_style(kFullscreenWindowStyle);
  display.create_fullscreen_window(kScreenWidth, kScreenHeight, kBitsPerPixel);
  display.hide_fullscreen_window();
  display.set_window_style(kFramedWindowStyle);
  display.create_framed_window(kScreenWidth, kScreenHeight);
  display.begin_windowed();
}

}  // namespace

void start_reader(InstanceHandle instance, const ReaderOptions& options) {
  initialize_platform();
  // Connected before the display exists: the first present finds no window and shows nothing.
  set_present_function(present_on_display);
  open_issue_archive(library_archive, kLibraryArchivePath);
  open_issue_archive(page_archive, kPageArchivePath);
  read_settings(kSettingsPath, reader_state.settings);
  // Before its first use: a step from the file that is not a number would stop the page for good.
  reader_state.settings.scroll_step = clamp_scroll_step(reader_state.settings.scroll_step);
  reader_state.music_volume = reader_state.settings.music_volume;

  // Zero-filled, so no frame ever shows memory that was never written.
  loading_image = new Pixel[size_t(kLoadingImageWidth) * kLoadingImageHeight]();
  screen_buffer = new Pixel[size_t(kScreenWidth) * kScreenHeight]();
  exit_on_failure(
      load_pcx_rgb(library_archive, kLoadingPicture, loading_image, kLoadingImageWidth, kLoadingImageHeight));
  // No window exists yet: nothing is shown, and the first frame overwrites the buffer.
  show_loading_image();

  display.set_picture_scale(options.scale == kAutoScale ? fitting_scale() : options.scale);
  bring_up_display(instance);

  exit_on_failure(read_font_strips(library_archive, font_strips));
  document.init_document(kCanvasWidth, kDefaultTextColour, page_archive);
  exit_on_failure(register_library_fonts(document, font_strips));

  apply_music_volume();
  start_soundtrack();
}

void shut_down_reader() {
  delete[] screen_buffer;
  screen_buffer = nullptr;
  // The fonts keep pointers into the strips; nothing draws text after the top level.
  font_strips = LibraryFontStrips{};
  stop_soundtrack();
  reader_state.settings.music_volume = reader_state.music_volume;
  write_settings(reader_state.settings, kSettingsPath);
}

int run_reader(InstanceHandle instance, const ReaderOptions& options) {
  start_reader(instance, options);
  view_page(kMainPage);
  shut_down_reader();
  return 0;
}
