/*
 * Brings the reader up, runs its viewer levels and shuts it down, with ReaderProgram owning the
 * buffers that other code reaches through global pointers. A built issue is opened step by step
 * during start; one with errors is opened in one go from view, once the error page ends with a
 * restart request. Shutdown detaches the between-frames hook before the preview goes, and clears
 * each global buffer pointer before its memory is freed.
 */
#include "reader/startup.h"

#include "display/display.h"
#include "image/pcx.h"
#include "page/conventions.h"
#include "platform/audio.h"
#include "platform/fatal.h"
#include "platform/platform.h"
#include "reader/command_keys.h"
#include "reader/error_page.h"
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

// Each style is set before the window it is meant for is created, and the fullscreen window is
// hidden before the framed one appears.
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

ReaderProgram::ReaderProgram() = default;

ReaderProgram::~ReaderProgram() {
  stop_threads();
  // Cleared only while they still point into this object's buffers, so pointers that end has
  // nulled or that lead elsewhere are left alone.
  if (screen_buffer == screen_buffer_.data()) screen_buffer = nullptr;
  if (loading_image == loading_image_.data()) loading_image = nullptr;
}

void ReaderProgram::watch(std::unique_ptr<IssueWatch> preview) {
  preview_ = std::move(preview);
  // A copy of the path, which start_soundtrack uses again at each restart; without a preview it is
  // empty, meaning the current folder.
  archive_folder_ = preview_ == nullptr ? std::string() : preview_->archive_folder();
}

void ReaderProgram::open_on_errors(BuildErrors errors, bool watched) {
  errors_ = std::move(errors);
  errors_watched_ = watched;
}

void ReaderProgram::open_archives() {
  open_issue_archive(library_archive, archive_folder_, kLibraryArchivePath);
  open_issue_archive(page_archive, archive_folder_, kPageArchivePath);
}

// Needs library_archive open and loading_image already pointing at its buffer.
void ReaderProgram::show_loading_picture() {
  exit_on_failure(
      load_pcx_rgb(library_archive, kLoadingPicture, loading_image, kLoadingImageWidth, kLoadingImageHeight));
  show_loading_image();
}

void ReaderProgram::open_fonts() {
  // The registered fonts draw from font_strips_, so the strips are read first and have to stay in
  // place as long as text is drawn.
  exit_on_failure(read_font_strips(library_archive, font_strips_));
  document.init_document(kCanvasWidth, kDefaultTextColour, page_archive);
  exit_on_failure(register_library_fonts(document, font_strips_));
}

// What start leaves for the first clean build when it opens on errors.
void ReaderProgram::open_issue() {
  open_archives();
  show_loading_picture();
  open_fonts();
  start_soundtrack();
  issue_open_ = true;
}

void ReaderProgram::start(InstanceHandle instance, const ReaderOptions& options) {
  initialize_platform();
  // Connected before the display exists: the first present finds no window and shows nothing.
  set_present_function(present_on_display);
  // No errors means the archives can be opened now. Otherwise each step that reads the issue is
  // skipped here and left to open_issue.
  const bool built = errors_.empty();
  if (built) open_archives();
  read_settings(kSettingsPath, reader_state.settings);
  // Before its first use: a step from the file that is not a number would stop the page for good.
  reader_state.settings.scroll_step = clamp_scroll_step(reader_state.settings.scroll_step);
  reader_state.music_volume = reader_state.settings.music_volume;

  // Zero-filled, so no frame ever shows memory that was never written.
  loading_image_.assign(size_t(kLoadingImageWidth) * kLoadingImageHeight, Pixel(0));
  screen_buffer_.assign(size_t(kScreenWidth) * kScreenHeight, Pixel(0));
  loading_image = loading_image_.data();
  screen_buffer = screen_buffer_.data();
  // No window exists yet: nothing is shown, and the first frame overwrites the buffer.
  if (built) show_loading_picture();

  // The scale is settled before bring_up_display creates the windows.
  display.set_picture_scale(options.scale == kAutoScale ? fitting_scale() : options.scale);
  bring_up_display(instance);

  if (built) open_fonts();
  apply_music_volume();
  if (built) start_soundtrack();
  issue_open_ = built;
  if (preview_ != nullptr) {
    // The hook keeps a plain pointer to the preview, so whoever resets preview_ has to remove the
    // hook first, as stop_threads and end do.
    IssueWatch* preview = preview_.get();
    set_between_frames([preview](ViewerLevel& level) { preview->between_frames(level); });
  }
}

void ReaderProgram::view() {
  ReaderState& state = reader_state;
  for (;;) {
    if (!issue_open_) {
      show_error_page(errors_, errors_watched_);
      view_drawn_page();
      if (state.exit_request != kExitRestart) return;
      // The request has to be cleared before the next level: run_level returns at once while
      // exit_request is not zero, and view_page would show nothing.
      state.exit_request = kExitNone;
      open_issue();
    }
    view_page(kMainPage);
    if (state.exit_request != kExitRestart) return;
    state.exit_request = kExitNone;
  }
}

void ReaderProgram::stop_threads() {
  if (preview_ != nullptr) set_between_frames(nullptr);
  preview_.reset();
  soundtrack_.reset();
}

void ReaderProgram::end(Ending ending) {
  if (ending == Ending::process_ends) {
    // Gone from the screen at once, whatever is still let finish.
    display.hide_fullscreen_window();
    display.hide_framed_window();
  }
  if (preview_ != nullptr) set_between_frames(nullptr);
  preview_.reset();
  screen_buffer = nullptr;
  // Assigning a new vector gives the memory back, which clear() would not do.
  screen_buffer_ = std::vector<Pixel>();
  // The fonts keep pointers into the strips; nothing draws text after the top level.
  document.font_count = 0;
  font_strips_ = LibraryFontStrips{};
  // Has to come before stop_soundtrack, which destroys the object this call is made on.
  if (ending == Ending::process_ends && soundtrack_ != nullptr) soundtrack_->leave_to_process_end();
  stop_soundtrack();
  // The volume in use is kept in reader_state.music_volume, apart from the settings, and is copied
  // back here so that the file gets the current one.
  reader_state.settings.music_volume = reader_state.music_volume;
  write_settings(reader_state.settings, kSettingsPath);
  loading_image = nullptr;
  loading_image_ = std::vector<Pixel>();
}

int ReaderProgram::run(InstanceHandle instance, const ReaderOptions& options, Ending ending) {
  start(instance, options);
  view();
  // False only if the reader was left from the page of errors, before open_issue ran; the exit
  // status is then 1.
  const bool opened = issue_open_;
  end(ending);
  return opened ? 0 : 1;
}

void ReaderProgram::stop_soundtrack() { soundtrack_.reset(); }

void ReaderProgram::start_soundtrack() {
  // The old soundtrack is destroyed before the new one is made. With the assignment alone, the new
  // output would start while the old one still played.
  soundtrack_.reset();
  soundtrack_ = Soundtrack::start(archive_folder_);
}

int run_reader(InstanceHandle instance, const ReaderOptions& options) {
  ReaderProgram program;
  // Uses the default Ending::whole, so end has already stopped the threads and freed the buffers
  // when the destructor runs.
  return program.run(instance, options);
}
