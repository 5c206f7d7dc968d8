// Picture sources turned into the entries the reader decodes: PNG becomes PCX
// (a paletted PNG one plane of 256 colours, any other true colour), JPEG and
// PCX are stored as they are once the reader's decoders accept them.
//
// Transparency: pixels (or palette colours) of a PNG whose opacity is below
// 128 become the reader's key colour, so the page shows through them; partly
// transparent ones are drawn opaque, with a warning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The entry a picture file gives: a PNG its name with ".pcx" for ".png",
// JPEG and PCX files their own name. Empty, with the reason, for a file that
// is no picture source.
std::string picture_entry_name(const std::string& file_name, std::string* why_not);

// Whether the name is a picture's: one the build takes, or a JPEG by an ending
// the reader does not take (".jpeg", ".jpe"), which picture_entry_name refuses.
bool names_picture(const std::string& file_name);

struct ConvertedPicture {
  std::string bytes;  // the entry's data; empty on an error
  int32_t width = 0;
  int32_t height = 0;
  std::string error;
  std::vector<std::string> warnings;
};

// Converts or checks the picture file `file_name` with contents `bytes`; a
// picture stored as it is keeps the bytes given, without a copy.
ConvertedPicture convert_picture(const std::string& file_name, std::string bytes);

// Whether the picture file's entry holds its bytes as they are (JPEG, PCX).
bool stored_as_is(const std::string& file_name);
