#include "reader/replay.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/json_text.h"
#include "page/conventions.h"
#include "reader/replay_backend.h"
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

#ifdef __EMSCRIPTEN__
// std::to_chars's shortest form, which the browser's C++ library lacks for
// floats: the fewest digits that read back to the value, written plain or
// with an exponent ("1e+05", at least two exponent digits), whichever is
// shorter, plain on a tie.
std::string shortest_float(float value) {
  char text[48];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, double(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  std::string scientific = text;
  const size_t e = scientific.find('e');
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  std::string mantissa = scientific.substr(0, e);
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  std::string plain;
  if (exponent < 0) {
    plain = "0." + std::string(size_t(-exponent - 1), '0') + digits;
  } else if (size_t(exponent) + 1 >= digits.size()) {
    plain = digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
  } else {
    plain = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
  }
  char exponent_text[8];
  std::snprintf(exponent_text, sizeof exponent_text, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  std::string exponential = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + exponent_text;
  std::string best = plain.size() <= exponential.size() ? plain : exponential;
  return negative ? "-" + best : best;
}
#endif

void append_float(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
#ifdef __EMSCRIPTEN__
  out += shortest_float(value);
#else
  char text[32];
  std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  out.append(text, written.ptr);
#endif
}

void field(std::string& out, const char* name) {
  out += out.size() == 1 ? "\"" : ",\"";
  out += name;
  out += "\":";
}

void write_shot(const std::string& name) {
  if (replay->run.shots.empty()) return;
  const std::string path = replay->run.shots + "/" + name + ".png";
  std::string error;
  if (!replay_write_shot(path, screen_buffer, &error)) {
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
      replay_queue_message(message);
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
  replay_backend_end_frame();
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
  replay_backend_start();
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
