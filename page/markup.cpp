// The markup interpreter: one line at a time, tags and plain characters.
#include "page/markup.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/sizes.h"
#include "page/document.h"
#include "page/line_store.h"
#include "page/observer.h"
#include "page/page_picture.h"
#include "page/pixel_block.h"
#include "page/scan.h"

namespace {

struct TagSpelling {
  std::string_view text;
  bool whole;        // compared through its '>' (match_tag), else as a prefix of its length
  bool render_only;  // not recognised in the measure pass: its bytes are then plain characters
  Tag tag;
};

// The first row that fits wins. Each text is a string literal, since recognise_tag hands
// text.data() to match_tag without a length and so relies on the NUL after it.
constexpr TagSpelling kTags[] = {
    {"<--", false, false, Tag::comment},
    {"<col>", true, false, Tag::colour},
    {"<bcol>", true, false, Tag::fill_colour},
    {"<lcol>", true, false, Tag::link_colour},
    {"<itag>", true, false, Tag::literal},
    {"<font>", true, false, Tag::font},
    {"<fix>", true, false, Tag::fixed},
    {"<link=", false, true, Tag::link},
    {"<newstyle=", false, true, Tag::new_style},
    {"<style=", false, true, Tag::style},
    {"</link>", true, true, Tag::end_link},
    {"<right>", true, false, Tag::right},
    {"<left>", true, false, Tag::left},
    {"<center>", true, false, Tag::center},
    {"<pos=", false, false, Tag::position},
    {"<background>", true, false, Tag::background},
    {"<img>", true, false, Tag::image},
};

constexpr std::string_view kEndLiteral = "</itag>";

}  // namespace

// The views point into string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> tag_spellings() {
  std::vector<std::string_view> spellings;
  for (const TagSpelling& s : kTags) spellings.push_back(s.text);
  return spellings;
}

namespace {

// Looked up in the table so that apply_tag finds the arguments without a second list of lengths: 5
// for "<col>", 6 for "<link=". A tag without a row gives 0.
constexpr int32_t spelling_length(Tag tag) {
  for (const TagSpelling& s : kTags) {
    if (s.tag == tag) return int32_t(s.text.size());
  }
  return 0;
}

// Keeps the low 32 bits. Pen sums are made in 64 bits and cut here, so an extreme position wraps
// instead of overflowing a signed int: 2147483647 + 1 becomes -2147483648.
int32_t wrap32(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

int64_t glyph_width(const FontRecord& font, uint8_t code) {
  return int64_t(font.glyph_end[code]) - font.glyph_start[code];
}

// Just past the first delimiter from `from` on, or nullptr when the store holds
// none; nullptr in gives nullptr out, so a chain of skips fails as a whole.
const uint8_t* past(LineStore& lines, const uint8_t* from, uint8_t delimiter) {
  if (from == nullptr) return nullptr;
  const uint8_t* found = lines.find_byte(from, delimiter);
  return found == nullptr ? nullptr : found + 1;
}

// A missing argument reads as 0, so callers may read numbers along a chain of skips and test only
// its last position.
int32_t number_at(const LineStore& lines, const uint8_t* text) {
  return text == nullptr ? 0 : read_number(text, lines.end());
}

WindowName name_at(const LineStore& lines, const uint8_t* text, const char* terminators,
                   PageObserver* observer = nullptr, Pass pass = Pass::render) {
  if (text == nullptr) return WindowName{};
  WindowName name = read_name(text, lines.end(), terminators);
  if (observer != nullptr) {
    // Cut when the byte after 19 kept ones neither ends the line nor the name.
    const uint8_t* after = text + std::strlen(name.text);
    // The bound is tested before the byte is read. The test for 0 stands apart because strchr
    // would also find the NUL that ends terminators.
    if (after < lines.end() && *after != 0 && std::strchr(terminators, *after) == nullptr) {
      observer->name_cut(text, pass);
    }
  }
  return name;
}

struct Rgb {
  int32_t red = 0, green = 0, blue = 0;
};

// "R,G,B>" from text on: the numbers and the position just past the '>', or nullptr.
const uint8_t* read_rgb(LineStore& lines, const uint8_t* text, Rgb& rgb) {
  // A missing delimiter turns p into nullptr, which makes the remaining numbers 0 and the result
  // nullptr. The numbers in rgb count only when the result is not nullptr.
  rgb.red = number_at(lines, text);
  const uint8_t* p = past(lines, text, ',');
  rgb.green = number_at(lines, p);
  p = past(lines, p, ',');
  rgb.blue = number_at(lines, p);
  return past(lines, p, '>');
}

// Colour numbers keep their low 8 bits.
Pixel rgb_pixel(const Rgb& rgb, uint8_t fourth) {
  // A number outside 0 to 255 wraps: 300 becomes 44 and -1 becomes 255.
  return make_pixel(uint8_t(rgb.red), uint8_t(rgb.green), uint8_t(rgb.blue), fourth);
}

}  // namespace

Tag recognise_tag(const uint8_t* text, Pass pass) {
  for (const TagSpelling& s : kTags) {
    // In the measure pass a "<link=" therefore comes back as Tag::none, and interpret_line steps
    // over its bytes one by one as text.
    if (s.render_only && pass != Pass::render) continue;
    bool found = s.whole ? match_tag(text, s.text.data()) == 1
                         : match_prefix(text, s.text.data(), int(s.text.size())) == 1;
    if (found) return s.tag;
  }
  return Tag::none;
}

// Walks the bytes with p while x is the pen. Plain characters gather into a run that a tag, a wrap
// or the end of the line hands to end_run. apply_tag says where reading goes on, which may be on a
// later line because its scans cross line ends; that text is then still laid out at this y. Every
// path returns y unchanged.
int32_t Document::interpret_line(int32_t start_x, int32_t y, const uint8_t* line, Pass pass) {
  const uint8_t* p = line;
  int32_t x = start_x;
  // The run of plain characters under way starts at run_at, the pen then at
  // run_x; both are set only where a run can end, never per character.
  const uint8_t* run_at = p;
  int32_t run_x = x;
  for (;;) {
    if (*p == 0) return y;
    // literal_mode is a member, not a local, so literal text carries on into the next call until
    // "</itag>" is met.
    if (literal_mode) {
      // The byte right after "</itag>" is a plain character even when it is a '<'.
      if (*p == '<' && match_tag(p, kEndLiteral.data()) == 1) {
        end_run(run_at, p, run_x, x, y, pass);
        literal_mode = 0;
        p += kEndLiteral.size();
        run_at = p;
        run_x = x;
        // No continue follows, so the next byte goes straight on to be put down as a character; a
        // NUL has to be caught here first.
        if (*p == 0) return y;
      }
    } else if (*p == '<') {
      Tag tag = recognise_tag(p, pass);
      if (tag != Tag::none) {
        // The run is told before the tag is applied, because the tag may change the pen, font or
        // colour that end_run reports.
        end_run(run_at, p, run_x, x, y, pass);
        p = apply_tag(tag, p, x, y, pass);
        // Either the tag is never closed or something failed; the rest of the line is dropped, and
        // only the failure member tells the two apart.
        if (p == nullptr) return y;
        run_at = p;
        run_x = x;
        // Back to the top, so that a tag right behind this one, or the end of the line, is seen
        // before anything is drawn.
        continue;
      }
      if (observer != nullptr) observer->plain_angle(p, pass);
    }
    if (tracing_) {
      // Only tags are wanted: on to the line's next '<'.
      p = reinterpret_cast<const uint8_t*>(std::strchr(reinterpret_cast<const char*>(p) + 1, '<'));
      if (p == nullptr) return y;
      continue;
    }
    put_character(*p, x, y, pass);
    // The wrap test looks at the next byte's glyph width alone: no spacing, no
    // fixed cell, glyph 32 for a space.
    uint8_t next = p[1];
    ++p;
    // With a page_width of 640 and the pen at 630, a next glyph 12 wide wraps, since 642 > 640,
    // while one 10 wide stays. Only x goes back; the row is the same.
    if (int64_t(x) + glyph_width(font(), next) > page_width) {
      end_run(run_at, p, run_x, x, y, pass);
      x = start_x;
      run_at = p;
      run_x = x;
      if (observer != nullptr) observer->text_wraps(p, pass);
    }
    // The end is handled here so that the last run is told; at the top of the loop a NUL is met
    // only on an empty line or right after a tag. If the wrap above has just ended the run, this
    // one is empty and end_run drops it.
    if (next == 0) {
      end_run(run_at, p, run_x, x, y, pass);
      return y;
    }
  }
}

// Reports the bytes [run_at, end) with the font and colour of this moment, so it must be called
// before either changes.
void Document::end_run(const uint8_t* run_at, const uint8_t* end, int32_t run_x, int32_t x, int32_t y, Pass pass) {
  if (observer == nullptr || pass != Pass::render || tracing_ || end <= run_at) return;
  PageObserver::TextRun run;
  run.at = run_at;
  run.length = int32_t(end - run_at);
  run.x = run_x;
  run.y = y;
  run.width = int64_t(x) - run_x;
  run.height = font().height;
  run.font = current_font;
  run.colour = colour;
  observer->text_run(run);
}

// Moves x past one character and, in the render pass, draws it. The measure pass draws nothing and
// ignores glyph widths and spacing, so the two passes can reach different pens for the same text.
void Document::put_character(uint8_t code, int32_t& x, int32_t y, Pass pass) {
  const FontRecord& f = font();
  int64_t step = 0;
  if (pass == Pass::measure) {
    // Every byte counts as a space or a cell, whatever it is.
    step = fixed_advance > 0 ? fixed_advance : f.space_width;
  } else if (fixed_advance > 0) {
    if (code != ' ') {
      // Centres the glyph in its cell: a glyph 8 wide in a cell of 20 starts 6 to the right of the
      // pen. One wider than the cell starts left of the pen, 14 in 10 by 2.
      int64_t cell_x = int64_t(x) + (fixed_advance - glyph_width(f, code)) / 2;
      draw_glyph(canvas_view(), cell_x, y, code, colour);
    }
    step = fixed_advance;
  } else if (code == ' ') {
    step = int64_t(f.space_width) + f.spacing;
  } else {
    // What draw_glyph returns is the advance, so drawing and moving the pen cannot be split here.
    step = int64_t(draw_glyph(canvas_view(), x, y, code, colour)) + f.spacing;
  }
  x = wrap32(int64_t(x) + step);
}

// Keeps the first failure and drops later ones, so the cause is not overwritten by what follows
// from it. The nullptr lets a caller fail and end the line in one return.
const uint8_t* Document::fail(Failure met) {
  if (!failure) failure = std::move(met);
  return nullptr;
}

// Gives the slot its block and size, then loads the picture if it is wanted. Returns false only
// after a failure has been recorded; a picture left out, unwanted or merely sized counts as
// success.
bool Document::place_picture(ImageSlot& slot, const uint8_t* name_at, const char* name, int32_t width,
                             int32_t height, bool is_background) {
  // The order of the tests matters: while sizing, the observer is not asked.
  const bool wanted =
      sizing_ || observer == nullptr || observer->picture_wanted(name_at, name, width, height, is_background);
  Result<PageBlocks::Block*> found = blocks_.block_for(name, width, height);
  if (!found.ok()) {
    slot.width = slot.height = 0;
    slot.pixels = nullptr;
    fail(found.failure());
    return false;
  }
  PageBlocks::Block& block = **found;
  // An empty picture gets size 0 whatever it declared, so the slot never claims pixels that its
  // block does not have.
  const bool empty = block.left_out || picture_pixel_count(width, height) < 0;
  slot.width = empty ? 0 : width;
  slot.height = empty ? 0 : height;
  // The slot only borrows the pixels. Other slots with the same name and size point to the same
  // block, which PageBlocks frees.
  slot.pixels = block.pixels;
  if (block.left_out && !sizing_) left_out_.push_back(LeftOut{name_at, name});
  if (!wanted || sizing_) return true;
  // Loading happens at the first wanted slot; later slots reuse the pixels but still get the
  // messages told for their own position.
  if (!block.loaded && !load_block(block)) return false;
  tell_loaded(block, name_at, name);
  return true;
}

bool Document::load_block(PageBlocks::Block& block) {
  ImageSlot view;  // without a block: no size, so the picture is looked up and placed nowhere
  view.width = block.pixels != nullptr ? block.width : 0;
  view.height = block.pixels != nullptr ? block.height : 0;
  view.pixels = block.pixels;
  // Messages and shortfall are stored in the block, not reported here, so that tell_loaded can
  // repeat them for each slot that shows it.
  Status loaded = load_picture(view, block.name.c_str(), *archive, block.messages, &block.shortfall, &jpegs_);
  if (!loaded) {
    fail(loaded.failure());
    return false;
  }
  block.loaded = true;
  return true;
}

void Document::tell_loaded(const PageBlocks::Block& block, const uint8_t* name_at, const char* name) {
  if (!block.messages.empty()) {
    if (observer != nullptr) {
      observer->picture_messages(name_at, name, block.messages);
    } else {
      std::fwrite(block.messages.data(), 1, block.messages.size(), stderr);
    }
  }
  if (observer != nullptr && block.shortfall.short_data) observer->picture_cut(name_at, name, block.shortfall);
}

// Passes the tag to its handler with args just past its spelling. Each handler returns where
// reading goes on, or nullptr to end the line; only alignment and position tags get x by reference
// and can move the pen.
const uint8_t* Document::apply_tag(Tag tag, const uint8_t* at, int32_t& x, int32_t y, Pass pass) {
  const uint8_t* args = at + spelling_length(tag);
  switch (tag) {
    case Tag::none:
      return nullptr;
    case Tag::comment:
      return apply_comment(at, pass);
    case Tag::colour:
    case Tag::fill_colour:
    case Tag::link_colour:
      return apply_colour(tag, args);
    case Tag::literal:
      return apply_literal(args);
    case Tag::font:
      return apply_font(at, args, pass);
    case Tag::fixed:
      return apply_fixed(args);
    case Tag::link:
      return apply_link(at, args, x, y);
    case Tag::end_link:
      return apply_end_link(at, args, x);
    case Tag::new_style:
      return apply_new_style(at, args);
    case Tag::style:
      return apply_style(at, args);
    case Tag::right:
    case Tag::left:
    case Tag::center:
      return apply_alignment(tag, args, x);
    case Tag::position:
      return apply_position(args, x);
    case Tag::background:
      return apply_background(args, pass);
    case Tag::image:
      return apply_image(at, args, x, y, pass);
  }
  return nullptr;
}

const uint8_t* Document::apply_comment(const uint8_t* at, Pass pass) {
  // The search starts at the '-' right after the '<', so "<-->" is a whole comment.
  const uint8_t* close = lines.find_comment_end(at + 1);
  if (observer != nullptr) observer->comment(at, close, pass);
  // Steps over the three bytes of "-->".
  return close == nullptr ? nullptr : close + 3;
}

const uint8_t* Document::apply_colour(Tag tag, const uint8_t* args) {
  Rgb rgb;
  const uint8_t* next = read_rgb(lines, args, rgb);
  if (next == nullptr) return nullptr;
  // Text and link colours keep the fourth byte they had, while a fill colour gets 0. An unclosed
  // tag has returned above and changes nothing.
  if (tag == Tag::colour) colour = rgb_pixel(rgb, pixel_fourth(colour));
  if (tag == Tag::fill_colour) fill_colour = rgb_pixel(rgb, 0);
  if (tag == Tag::link_colour) link_colour = rgb_pixel(rgb, pixel_fourth(link_colour));
  return next;
}

const uint8_t* Document::apply_literal(const uint8_t* args) {
  literal_mode = 1;
  return args;
}

const uint8_t* Document::apply_font(const uint8_t* at, const uint8_t* args, Pass pass) {
  // Reading goes on past the first '>' after the name, so a closing tag
  // written right after the name is consumed with it.
  const uint8_t* next = past(lines, args, '>');
  if (next != nullptr) {
    // In "<font>big</font>text" the name stops at the '<' and is "big", while next already points
    // at "text".
    WindowName name = name_at(lines, args, "<", observer, pass);
    select_font(name.text);
    if (observer != nullptr) observer->font_named(at, name.text, pass);
  }
  return next;
}

const uint8_t* Document::apply_fixed(const uint8_t* args) {
  const uint8_t* next = past(lines, args, '>');
  // The number is used only once the '>' is found, so an unclosed tag leaves the cell width as it
  // was.
  if (next != nullptr) set_fixed_advance(number_at(lines, args));
  return next;
}

const uint8_t* Document::apply_link(const uint8_t* at, const uint8_t* args, int32_t x, int32_t y) {
  const uint8_t* next = past(lines, args, '>');
  // Past kMaxLinks the tag is still consumed, so its text does not show up on the page.
  if (next != nullptr && link_count < kMaxLinks) {
    // The record stays open (link_count unchanged) until "</link>"; a second
    // "<link=" before it overwrites it.
    LinkRecord& link = links[link_count];
    links_opened.set(size_t(link_count));
    link.top = y;
    // The height is that of the font at the opening tag; a font change inside the link does not
    // alter it.
    link.bottom = wrap32(int64_t(y) + font().height);
    link.x_start = x;
    // Clearing the whole field leaves no bytes of an overwritten target behind the new name, which
    // has at most 19 bytes and a NUL.
    std::memset(link.target, 0, sizeof link.target);
    std::strcpy(link.target, name_at(lines, args, ">", observer).text);
    if (observer != nullptr) observer->link_opened(at, link.target);
  } else if (next != nullptr && observer != nullptr) {
    observer->record_dropped(PageRecord::link, at);
  }
  return next;
}

const uint8_t* Document::apply_end_link(const uint8_t* at, const uint8_t* args, int32_t x) {
  if (observer != nullptr) observer->link_closed(at);
  // Completes whatever the record holds, also without an open "<link=".
  if (link_count < kMaxLinks) {
    // Closing the record is what moves link_count on, so the next "<link=" starts a new one.
    links[link_count].x_end = x;
    links_completed.set(size_t(link_count));
    ++link_count;
  }
  return args;
}

const uint8_t* Document::apply_new_style(const uint8_t* at, const uint8_t* args) {
  const uint8_t* font_name = past(lines, args, ',');
  Rgb rgb;
  // In "<newstyle=head,big,255,0,0>" args is at "head", font_name at "big" and the numbers start
  // after the second comma. One missing delimiter makes next nullptr, and no style is added.
  const uint8_t* next = read_rgb(lines, past(lines, font_name, ','), rgb);
  if (next != nullptr) {
    WindowName name = name_at(lines, args, ",", observer);
    WindowName font = name_at(lines, font_name, ",", observer);
    if (observer != nullptr) observer->style_defined(at, name.text, font.text);
    add_style(name.text, font.text, rgb_pixel(rgb, 0));
  }
  return next;
}

const uint8_t* Document::apply_style(const uint8_t* at, const uint8_t* args) {
  const uint8_t* next = past(lines, args, '>');
  if (next == nullptr) return nullptr;
  WindowName name = name_at(lines, args, ">", observer);
  // The search does not stop at a match: if two styles share the name, the later one sets the
  // colour.
  for (int32_t k = 0; k < style_count; ++k) {
    if (std::strcmp(styles[k].name, name.text) == 0) {
      select_font(styles[k].font_name);
      colour = styles[k].colour;  // also when the font name matches no font
    }
  }
  if (observer != nullptr) observer->style_named(at, name.text);
  return next;
}

const uint8_t* Document::apply_alignment(Tag tag, const uint8_t* args, int32_t& x) {
  // No text is drawn while tracing, so the run need not be measured.
  if (tracing_) return args;
  // For a run 100 wide on a page_width of 640, right puts the pen at 540 and center at 270.
  // measure_run starts at args, the text just behind the tag.
  if (tag == Tag::right) x = wrap32(int64_t(page_width) - measure_run(args));
  if (tag == Tag::left) x = 0;  // not the start x of the line
  if (tag == Tag::center) x = wrap32(int64_t(page_width / 2) - measure_run(args) / 2);
  return args;
}

const uint8_t* Document::apply_position(const uint8_t* args, int32_t& x) {
  const uint8_t* next = past(lines, args, '>');
  // The number is a position on the page, not an offset from the line's start.
  if (next != nullptr) x = number_at(lines, args);
  return next;
}

const uint8_t* Document::apply_background(const uint8_t* args, Pass pass) {
  // Only the first background of the measure pass counts; any other, and each one met while
  // rendering, is just skipped.
  if (pass != Pass::measure || has_background) return past(lines, args, '>');
  const uint8_t* name = past(lines, past(lines, args, ','), ',');
  const uint8_t* next = past(lines, name, '>');
  if (next == nullptr) return nullptr;
  // Set before the picture is placed, so a later "<background>" is ignored even if this one fails.
  has_background = 1;
  const int32_t width = number_at(lines, args), height = number_at(lines, past(lines, args, ','));
  WindowName picture = name_at(lines, name, "<", observer, pass);
  if (!place_picture(background, name, picture.text, width, height, true)) return nullptr;
  return next;
}

const uint8_t* Document::apply_image(const uint8_t* at, const uint8_t* args, int32_t x, int32_t y, Pass pass) {
  // The count is tested before images[image_count] is read, which keeps the index within the
  // array.
  if (pass != Pass::measure || image_count >= kMaxImages || images[image_count].loaded) {
    if (observer != nullptr && pass == Pass::measure && image_count >= kMaxImages) {
      observer->record_dropped(PageRecord::image, at);
    }
    return past(lines, args, '>');
  }
  const uint8_t* height_text = past(lines, args, ',');
  const uint8_t* name = past(lines, height_text, ',');
  const uint8_t* align = past(lines, name, ',');
  const uint8_t* next = past(lines, align, '>');
  if (next == nullptr) return nullptr;
  int32_t width = number_at(lines, args);
  const int32_t height = number_at(lines, height_text);
  ImageSlot& slot = images[image_count];
  slot.loaded = 1;  // set first: release_page frees what a failure leaves
  // The pen of the measure pass; it stays the picture's x unless one of the alignments below
  // matches.
  slot.x = x;
  slot.y = y;
  WindowName picture = name_at(lines, name, "<,", observer, pass);
  if (!place_picture(slot, name, picture.text, width, height, false)) return nullptr;
  // The alignment uses the declared width, also for an empty picture.
  if (match_prefix(align, "CENTER", 6)) {
    // A width of 200 gives 320 - 100 = 220 here and 636 - 200 = 436 for RIGHT.
    slot.x = wrap32(320 - int64_t(width / 2));
  } else if (match_prefix(align, "RIGHT", 5)) {
    slot.x = wrap32(636 - int64_t(width));  // 636, not 640
  } else if (match_prefix(align, "LEFT", 4)) {
    slot.x = 0;
  }
  // Counted only on success. After a failure the slot stays marked loaded at this index, so the
  // test at the top skips later pictures.
  ++image_count;
  return next;
}
