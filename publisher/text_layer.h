// The text of a drawn page as a reader's eye takes it in: the runs of
// characters the page engine drew, where it drew them, which link each belongs
// to, and the pictures among them, ordered into lines top to bottom and each
// line left to right. A published page lays this out as real text over its
// picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "page/document.h"
#include "page/observer.h"

// Canvas pixels at the render offset.
struct LayerRun {
  std::string text;  // page bytes, control bytes left out
  int64_t x = 0, y = 0, width = 0, height = 0;
  int link = -1;  // index of the link record it was drawn inside, or -1
};

struct LayerPicture {
  std::string name;  // its entry in articles.dat
  int64_t x = 0, y = 0, width = 0, height = 0;
};

// Told by a Document while it draws one page (set as its observer): keeps the
// runs and the pictures' names; what the JPEG decoder says is kept too, for
// the caller to pass on.
class TextLayerRecorder final : public PageObserver {
 public:
  explicit TextLayerRecorder(const Document& document) : document_(document) {}

  // The runs inside the canvas of `rows` rows, and the pictures with their
  // places, once the page is rendered.
  std::vector<LayerRun> runs(int32_t rows) const;
  std::vector<LayerPicture> pictures() const;
  std::string messages;
  // Forgets the page, for the next one.
  void clear();

  void picture_messages(const uint8_t*, const char*, const std::string& text) override { messages += text; }
  bool picture_wanted(const uint8_t*, const char* name, int32_t, int32_t, bool background) override;
  void link_opened(const uint8_t*, const char*) override { open_link_ = document_.link_count; }
  void link_closed(const uint8_t*) override { open_link_ = -1; }
  void text_run(const TextRun& run) override;

 private:
  const Document& document_;
  std::vector<LayerRun> runs_;
  std::vector<std::string> picture_names_;  // by slot
  int open_link_ = -1;
};

// One line of the page: what was drawn at one row, left to right. Where two
// runs lie apart with no blank at their meeting, a run of one space fills the
// gap, so words drawn apart are read apart.
struct LayerLine {
  int64_t y = 0;
  std::vector<LayerRun> runs;
};
std::vector<LayerLine> reading_lines(const std::vector<LayerRun>& runs);

std::string line_text(const LayerLine& line);

// Without the blanks (spaces) at either end.
std::string trimmed(const std::string& text);

// The first line that holds more than blanks, trimmed; empty when none does.
std::string heading(const std::vector<LayerLine>& lines);

// What stands for a picture: the line written right under it within its
// columns (a caption), else its entry name.
std::string picture_text(const LayerPicture& picture, const std::vector<LayerLine>& lines);
