#include "reader/replay.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/json_text.h"
#include "page/conventions.h"
#include "platform/headless.h"
#include "reader/loading.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "reader/viewer.h"
#include "system/file_io.h"
#include "image/png_io.h"

namespace {

struct Replay {
  ReplayRun run;
  size_t next_step = 0;
  int frames_owed = 0;  // frames the step under way still takes after the one begun
  int extra_frames_left = 0;  // after the script's last step
  bool ending = false;
  int64_t frames_recorded = 0;
  std::string record;  // reused, so a frame allocates nothing once it has grown
};

Replay* replay = nullptr;

void append_float(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[32];
  std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  out.append(text, written.ptr);
}

void field(std::string& out, const char* name) {
  out += out.size() == 1 ? "\"" : ",\"";
  out += name;
  out += "\":";
}

void write_shot(const std::string& name) {
  if (replay->run.shots.empty()) return;
  // A shot is made again by running the script again: it need not wait for the disk.
  const std::string path = replay->run.shots + "/" + name + ".png";
  std::string png, error;
  if (!encode_png_pixels(kScreenWidth, kScreenHeight, screen_buffer, &png, &error, PngEffort::faster) ||
      !write_file_telling(path, png, &error, Durability::unsynced)) {
    std::fprintf(stderr, "tavro: %s\n", error.c_str());
    std::exit(1);
  }
}

// Shots run as soon as the frames of the steps before them have begun.
void run_shots() {
  const std::vector<ReplayStep>& steps = replay->run.steps;
  while (replay->next_step < steps.size() && steps[replay->next_step].kind == StepKind::shot) {
    write_shot(steps[replay->next_step++].name);
  }
}

// At the start of a frame: the frame belongs to the step under way, or to the
// next step that takes frames (its messages handed to the backend, so this
// frame takes the first), or to the frames after the script's last step.
void begin_frame() {
  if (replay->ending) return;
  if (replay->frames_owed > 0) {
    replay->frames_owed -= 1;
    return;
  }
  run_shots();
  const std::vector<ReplayStep>& steps = replay->run.steps;
  while (replay->next_step < steps.size()) {
    const ReplayStep& step = steps[replay->next_step++];
    if (step.kind == StepKind::wait) {
      if (step.count == 0) continue;
      replay->frames_owed = step.count - 1;
      return;
    }
    for (const Message& message : step.messages) {
      headless::queue_message(message.code, message.wparam, message.lparam, message.window);
    }
    replay->frames_owed = int(step.messages.size()) - 1;
    return;
  }
  if (replay->extra_frames_left > 0) replay->extra_frames_left -= 1;
}

// Once no step owes a frame and no frame is left to run, the reader is asked
// to quit, as a closed window asks it.
void end_when_done() {
  if (replay->ending || replay->frames_owed > 0) return;
  run_shots();
  const std::vector<ReplayStep>& steps = replay->run.steps;
  size_t next = replay->next_step;
  while (next < steps.size() && steps[next].kind == StepKind::wait && steps[next].count == 0) ++next;
  if (next < steps.size() || replay->extra_frames_left > 0) return;
  replay->ending = true;
  reader_state.exit_request = kExitQuit;
}

void record_frame(const ViewerLevel& level, const FrameReport& report) {
  FrameRecord record;
  record.frame = replay->frames_recorded;
  record.page = reader_state.current_page;
  record.depth = reader_state.history.depth;
  record.scroll_pos = level.scroll_pos;
  record.velocity = level.velocity;
  record.frames_left = level.frames_left;
  record.redraw_frames = reader_state.redraw_frames;
  record.drew = report.drew;
  record.underline = report.underline;
  record.volume = reader_state.music_volume;
  record.scroll_step = reader_state.settings.scroll_step;
  if (report.took_message) record.message = describe_message(report.message);
  replay->record = frame_record_json(record);
  std::fwrite(replay->record.data(), 1, replay->record.size(), replay->run.frames);
}

void end_frame(const ViewerLevel& level, const FrameReport& report) {
  if (replay->run.frames != nullptr) record_frame(level, report);
  replay->frames_recorded += 1;
  // The backend keeps every present's record: a long replay would grow it without end.
  headless::clear_presents();
  end_when_done();
}

}  // namespace

std::string frame_record_json(const FrameRecord& record) {
  std::string out = "{";
  field(out, "frame");
  out += std::to_string(record.frame);
  field(out, "page");
  append_json_string(out, record.page);
  field(out, "depth");
  out += std::to_string(record.depth);
  field(out, "scroll_pos");
  append_float(out, record.scroll_pos);
  field(out, "velocity");
  append_float(out, record.velocity);
  field(out, "frames_left");
  out += std::to_string(record.frames_left);
  field(out, "redraw_frames");
  out += std::to_string(record.redraw_frames);
  field(out, "drew");
  out += record.drew ? "true" : "false";
  field(out, "underline");
  out += std::to_string(record.underline);
  field(out, "volume");
  out += std::to_string(record.volume);
  field(out, "scroll_step");
  append_float(out, record.scroll_step);
  field(out, "message");
  if (record.message.empty()) {
    out += "null";
  } else {
    append_json_string(out, record.message);
  }
  out += "}\n";
  return out;
}

int run_replay(InstanceHandle instance, const ReaderOptions& options, ReplayRun run) {
  Replay state;
  state.run = std::move(run);
  state.extra_frames_left = state.run.max_frames;
  replay = &state;
  headless::reset();
  // The replay bounds its own frames: an idle stretch is no script running dry.
  headless::set_dry_peek_limit(INT64_MAX);
  // The records and shots come from the reader's own state and picture.
  headless::set_keeping(headless::Keeping::records);
  set_frame_hooks(FrameHooks{begin_frame, end_frame});

  ReaderProgram program;
  program.start(instance, options);
  end_when_done();  // a script without a frame to run ends before the first
  view_page(kMainPage);
  program.end();

  set_frame_hooks(FrameHooks{});
  replay = nullptr;
  if (state.run.frames != nullptr && (std::fflush(state.run.frames) != 0 || std::ferror(state.run.frames))) {
    std::fprintf(stderr, "tavro: the frame records could not all be written\n");
    return 1;
  }
  return 0;
}
