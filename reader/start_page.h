// A reader opened on a page other than the main one (the browser's reader,
// from a page's own "Open in the reader" link) shows it as a reader who came
// to it from the main page: pages define styles and leave link records for the
// pages after them, so the page looks as it does only with what the pages on
// the way left.
#pragma once

#include <string>
#include <vector>

#include "archive/archive.h"
#include "base/failure.h"
#include "page/document.h"

// The pages from the main page to `page` by the fewest links, in the order a
// reader opens them, `page` left out: the main page alone when it is one link
// away, or when no chain of links reaches it (the help page is opened from
// there with F1). Empty for the main page itself. The pages are traced in a
// Document of their own over `pages`.
Result<std::vector<std::string>> pages_on_the_way(const std::string& page, ResourceArchive& pages);

// Traces each of `way` in turn into `into`, as opening them would leave it.
Status walk_the_way(Document& into, ResourceArchive& pages, const std::vector<std::string>& way);
