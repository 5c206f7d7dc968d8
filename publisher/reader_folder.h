// The reader in the site (`tavro-tool publish --reader`): read/ holds the
// browser's reader (its page, tavro.js and tavro.wasm, as scripts/web.sh
// builds them), the issue's two archives it fetches, and loading.png, the
// screen as the reader shows it while they come: its loading picture over black.
#pragma once

#include <string>

#include "base/failure.h"
#include "checker/issue_render.h"

inline constexpr const char* kReaderFolder = "read";
// What a built browser reader holds, all copied as they are.
inline constexpr const char* kReaderFiles[] = {"index.html", "tavro.js", "tavro.wasm"};

// The address, from a page of the site, that opens the reader on `page`; the
// reader's link back leads to `back`, the page's own HTML file.
std::string reader_address(const std::string& page, const std::string& back);

// Writes SITE/read from the built reader in `reader` and the issue in `dir`.
// A missing reader file, or one that cannot be written, fails as a
// "tavro-tool" failure of status 2.
Status publish_reader_folder(const std::string& reader, const std::string& dir, IssueRenderer& issue,
                             const std::string& site);
