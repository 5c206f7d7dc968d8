// render: the editors' preview of pages, drawn exactly as the reader draws them.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "page/document.h"
#include "page/line_store.h"
#include "platform/fatal.h"
#include "tools/command.h"
#include "checker/issue_render.h"

namespace {

// The result is placed in the object as it is, so the quotes and the escapes both have to come
// from append_json_string.
std::string json_string(const char* text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// The longest text for byte channels, "[255,255,255]", needs 14 bytes with its end, well within
// the buffer.
std::string json_rgb(Pixel p) {
  char text[32];
  std::snprintf(text, sizeof text, "[%d,%d,%d]", pixel_red(p), pixel_green(p), pixel_blue(p));
  return text;
}

// ", \"NAME\": VALUE"
void add_field(std::string& out, const char* name, const std::string& value) {
  // The last character tells whether this is the object's first field: "{" becomes {"top": 5 and
  // the next call adds , "bottom": 9. The text must therefore not be empty, and the value must
  // already be JSON.
  out += out.back() == '{' ? "\"" : ", \"";
  out += name;
  out += "\": ";
  out += value;
}
void add_field(std::string& out, const char* name, int32_t value) { add_field(out, name, std::to_string(value)); }

// The fill colour is a parameter because the document's own may have changed during rendering;
// run_render passes the one it saved after loading. The rest is read from the document, so its
// page must still be loaded.
std::string describe_page(const Document& document, const std::string& page, Pixel fill_colour) {
  std::string out = "{";
  add_field(out, "page", json_string(page.c_str()));
  add_field(out, "height", document.page_height());
  add_field(out, "max_scroll", document.max_scroll);
  add_field(out, "canvas_rows", document.canvas_rows);
  add_field(out, "link_colour", json_rgb(document.link_colour));
  add_field(out, "fill_colour", json_rgb(fill_colour));
  std::string links = "[";
  for (int32_t k = 0; k < document.link_count; ++k) {
    const LinkRecord& link = document.links[k];
    std::string item = "{";
    add_field(item, "top", link.top);
    add_field(item, "bottom", link.bottom);
    add_field(item, "x_start", link.x_start);
    add_field(item, "x_end", link.x_end);
    add_field(item, "target", json_string(link.target));
    // The comma goes in front of each item but the first, since JSON allows none at the end; a
    // page without links gives "[]".
    links += (k == 0 ? "" : ", ") + item + "}";
  }
  add_field(out, "links", links + "]");
  std::string images = "[";
  for (int32_t k = 0; k < document.image_count; ++k) {
    const ImageSlot& slot = document.images[k];
    std::string item = "{";
    add_field(item, "x", slot.x);
    add_field(item, "y", slot.y);
    add_field(item, "width", slot.width);
    add_field(item, "height", slot.height);
    images += (k == 0 ? "" : ", ") + item + "}";
  }
  add_field(out, "images", images + "]");
  // A page without a background gets null, so the key is there either way.
  std::string background = "null";
  if (document.has_background) {
    background = "{";
    add_field(background, "width", document.background.width);
    add_field(background, "height", document.background.height);
    background += "}";
  }
  add_field(out, "background", background);
  return out + "}\n";
}

int run_render(const std::vector<std::string>& given) {
  // Once the options are taken out, what remains is the list of pages in the order given.
  std::vector<std::string> args = given;
  std::string dir = ".", png_path, json_path;
  take_option(args, "--dir", &dir);
  const bool want_png = take_option(args, "-o", &png_path);
  const bool want_json = take_option(args, "--json", &json_path);
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') tool_fail(2, "unknown option " + arg + " (see 'tavro-tool render --help')");
  }
  if (args.empty()) tool_fail(2, "render needs at least one PAGE (see 'tavro-tool render --help')");
  issue_folder_or_fail(dir, "render");
  std::unique_ptr<IssueRenderer> issue = exit_on_failure(open_issue(dir));
  // A reference into the object that issue owns, so it is valid just as long as issue is.
  Document& document = issue->document;
  Pixel fill_colour = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    // The page before is released ahead of the next load, but the last one is kept because both
    // outputs read it. The same document serves the whole run, which is how styles pass from page
    // to page.
    if (i > 0) document.release_page();
    exit_on_failure(document.load_page(args[i].c_str(), issue->articles));
    // The render pass can meet "<bcol>" tags the measure pass read past.
    fill_colour = document.fill_colour;
    // Earlier pages are drawn too, though just the last is written out, so that the document goes
    // through the same steps as when a reader visits them in turn.
    document.render_page(kPageRenderOffset);
  }

  // The last argument is the page still loaded, so name and contents agree. With neither output
  // asked for, the run still loads and draws the pages, and a load error ends it.
  if (want_json) write_file_or_fail(json_path, describe_page(document, args.back(), fill_colour));
  std::string problem;
  if (want_png && !write_canvas_png(document, png_path, &problem)) tool_fail(2, problem);
  return 0;
}

const CommandRegistration render_command({
    "render", "draw pages as the reader does, into a PNG and a JSON description",
    "usage: tavro-tool render PAGE... [--dir DIR] [-o OUT.png] [--json OUT.json]\n"
    "Loads and renders each PAGE of DIR/articles.dat in order, with the fonts of\n"
    "DIR/library.dat (DIR defaults to '.'), as the reader shows them one after the\n"
    "other: styles defined on one page serve the pages after it. The outputs\n"
    "describe the last PAGE:\n"
    "  -o OUT.png     the whole page canvas, 640 pixels wide, 8-bit RGB\n"
    "  --json OUT.json  height, max_scroll, canvas_rows, link_colour, fill_colour,\n"
    "                 links, images (x before the render offset) and background\n"
    "Errors of the archives and pictures end the run with the reader's message,\n"
    "written as 'CAPTION: TEXT' to standard error, and the reader's exit status.\n",
    run_render});

}  // namespace
