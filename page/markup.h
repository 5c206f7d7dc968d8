// The tag language: which tag starts at a '<', in the order tags are tried.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class Pass : int { measure = 0, render = 1 };

// In the order of recognition. "</itag>" is recognised only in literal mode,
// before any of these, and is not among them.
enum class Tag {
  none,
  comment,     // "<--" ... "-->"
  colour,      // "<col>R,G,B>"
  fill_colour, // "<bcol>R,G,B>"
  link_colour, // "<lcol>R,G,B>"
  literal,     // "<itag>"
  font,        // "<font>NAME<...>"
  fixed,       // "<fix>N>"
  link,        // "<link=TARGET>", render pass only
  new_style,   // "<newstyle=NAME,FONT,R,G,B>", render pass only
  style,       // "<style=NAME>", render pass only
  end_link,    // "</link>", render pass only
  right,       // "<right>"
  left,        // "<left>"
  center,      // "<center>"
  position,    // "<pos=N>"
  background,  // "<background>W,H,NAME<...>"
  image,       // "<img>W,H,NAME,ALIGN>"
};

// The tag that the text at a '<' starts in this pass, or Tag::none when the
// '<' is a plain character.
Tag recognise_tag(const uint8_t* text, Pass pass);

// Every tag as it is written up to its arguments ("<col>", "<link=",
// "</link>"...), in the order tags are tried.
std::vector<std::string_view> tag_spellings();
