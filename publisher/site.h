// The web edition: an issue's archives written as a static site that any
// browser shows as the reader does. Every page reachable from "main.tvr" and
// "help.tvr" is drawn by the page engine in the reading order
// (checker/reading_order.h), its canvas written as a PNG under the page's text
// (publisher/publish_html.h), and the soundtrack as Ogg files
// (publisher/publish_music.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/failure.h"

struct SiteRequest {
  std::string dir = ".";  // the folder of library.dat and articles.dat
  std::string out;        // the site's folder, made when missing
  std::string lang = "en";
  size_t jobs = 1;  // threads drawing pages
  // The built browser reader (publisher/reader_folder.h) the site gets in
  // read/, with an "Open in the reader" link on every page; empty for none.
  std::string reader;
  // Receives what the run has to say besides the site (the JPEG decoder's
  // messages, warnings), text as it is, each line ended; may be empty.
  std::function<void(const std::string&)> tell;
};

// How many pages the site holds, or what stopped it: the archives' and pages'
// failures as the reader has them, a folder or file that cannot be written as
// "tavro-tool" failures of status 2.
Result<size_t> publish_site(const SiteRequest& request);
