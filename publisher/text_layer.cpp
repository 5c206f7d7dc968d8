/*
 * Gathers what a Document reports while it draws one page and turns it into lines of text. Drawing
 * fills the recorder through its observer calls; runs() and pictures() are read afterwards, and
 * pictures() takes its places from the Document, so it must run while that page is still held. The
 * runs then go to reading_lines, whose lines heading and picture_text search from the top. Without
 * clear() between pages, one page's runs would mix with the next's.
 */
#include "publisher/text_layer.h"

#include <algorithm>

#include "page/conventions.h"

namespace {

constexpr int64_t kCaptionReach = 8;  // pixels: how far under a picture, and beyond its sides, a caption lies

// Bytes the fonts draw but that are not text: C0 and C1 controls and DEL.
bool is_text_byte(uint8_t c) { return c >= 0x20 && (c < 0x7F || c >= 0xA0); }

bool is_blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// Files the name under the current image_count, the index by which pictures() later pairs it with
// document_.images. A second call at the same count overwrites the first name; backgrounds leave
// no name.
bool TextLayerRecorder::picture_wanted(const uint8_t*, const char* name, int32_t, int32_t, bool background) {
  if (!background) {
    const size_t slot = size_t(document_.image_count);
    if (picture_names_.size() <= slot) picture_names_.resize(slot + 1);
    picture_names_[slot] = name;
  }
  return true;
}

void TextLayerRecorder::text_run(const TextRun& run) {
  LayerRun kept;
  for (int32_t i = 0; i < run.length; ++i) {
    if (is_text_byte(run.at[i])) kept.text += char(run.at[i]);
  }
  // Every kept run therefore has text, which reading_lines relies on when it calls back() and
  // front().
  if (kept.text.empty()) return;
  kept.x = run.x;
  kept.y = run.y;
  kept.width = run.width;
  kept.height = run.height;
  kept.link = open_link_;
  runs_.push_back(std::move(kept));
}

std::vector<LayerRun> TextLayerRecorder::runs(int32_t rows) const {
  std::vector<LayerRun> inside;
  for (const LayerRun& run : runs_) {
    // A negative width counts as zero. A run that only touches the left edge is outside: x -10
    // with width 10 ends at 0.
    const int64_t right = run.x + std::max<int64_t>(run.width, 0);
    if (right <= 0 || run.x >= kScreenWidth || run.y + run.height <= 0 || run.y >= rows) continue;
    inside.push_back(run);
  }
  return inside;
}

std::vector<LayerPicture> TextLayerRecorder::pictures() const {
  std::vector<LayerPicture> out;
  for (int32_t k = 0; k < document_.image_count && size_t(k) < picture_names_.size(); ++k) {
    const ImageSlot& slot = document_.images[k];
    if (slot.width <= 0 || slot.height <= 0) continue;  // empty: nothing drawn
    out.push_back({picture_names_[size_t(k)], int64_t(slot.x) + int64_t(kPageRenderOffset), slot.y, slot.width,
                   slot.height});
  }
  return out;
}

void TextLayerRecorder::clear() {
  messages.clear();
  runs_.clear();
  picture_names_.clear();
  open_link_ = -1;
}

std::vector<LayerLine> reading_lines(const std::vector<LayerRun>& runs) {
  std::vector<LayerRun> sorted = runs;
  // Stable, so runs drawn at the same spot stay in drawing order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const LayerRun& a, const LayerRun& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  std::vector<LayerLine> lines;
  for (LayerRun& run : sorted) {
    if (lines.empty() || lines.back().y != run.y) lines.push_back({run.y, {}});
    std::vector<LayerRun>& line = lines.back().runs;
    if (!line.empty()) {
      const LayerRun& before = line.back();
      const int64_t end = before.x + before.width;
      if (run.x > end && before.text.back() != ' ' && run.text.front() != ' ') {
        // A run at x 10, 20 wide, followed by one at 36 gets a space at 30, 6 wide. The space
        // belongs to a link only when both neighbours do.
        line.push_back({" ", end, run.y, run.x - end, run.height, before.link == run.link ? run.link : -1});
      }
    }
    line.push_back(std::move(run));
  }
  return lines;
}

std::string line_text(const LayerLine& line) {
  std::string text;
  for (const LayerRun& run : line.runs) text += run.text;
  return text;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string heading(const std::vector<LayerLine>& lines) {
  for (const LayerLine& line : lines) {
    std::string text = trimmed(line_text(line));
    if (!text.empty()) return text;
  }
  return "";
}

std::string picture_text(const LayerPicture& picture, const std::vector<LayerLine>& lines) {
  const int64_t bottom = picture.y + picture.height;
  for (const LayerLine& line : lines) {
    if (line.y < bottom) continue;
    // Stopping here needs the lines sorted by y. A picture ending at row 150 takes a caption from
    // rows 150 to 158.
    if (line.y - bottom > kCaptionReach) break;
    bool within = true;
    for (const LayerRun& run : line.runs) {
      if (is_blank(run.text)) continue;
      within = within && run.x >= picture.x - kCaptionReach &&
               run.x + run.width <= picture.x + picture.width + kCaptionReach;
    }
    const std::string caption = trimmed(line_text(line));
    if (within && !caption.empty()) return caption;
    // Only the first line at or below the picture is tried; if it is blank or too wide, the name
    // stands.
    break;
  }
  return picture.name;
}
