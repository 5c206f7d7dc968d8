// The page engine over arbitrary page text and picture entries: the input is
// cut into a page archive (fuzz/page_input.h), and "main.tvr" is loaded, laid
// out and rendered twice, as the reader does on the way back from a link, with
// the fonts of the fixed test library registered as start-up registers them.
// A missing picture or a bad PCX header fails the layout, the expected answer
// to such input: the failure must be of the library family (or memory running
// out), be the one the Document keeps, and leave the page released. Pages are
// laid out under the targets' small budget, so a page past its canvas runs out
// of memory and pictures past it are left out (their blocks come from
// fuzz/pixel_blocks.cpp); an input with a JPEG claiming more than
// kFuzzPicturePixels is run no further.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/page_input.h"
#include "page/conventions.h"
#include "page/document.h"
#include "page/library_fonts.h"
#include "page/pixel_block.h"
#include "page/scan.h"
#include "tests/hardening/fixtures.h"

namespace {

LibraryFontStrips strips;
ResourceArchive page_archive;
// One Document serves every input, as the reader's serves every page: a new
// one costs more than most pages (the sanitizer maps its megabytes of line
// store and font table afresh). What a page leaves for the next, its styles
// and link records, is cleared before each input, so that each stands alone.
Document* document = nullptr;

void forget_earlier_pages(Document& doc) {
  doc.style_count = 0;
  doc.link_count = 0;
  std::fill(std::begin(doc.links), std::end(doc.links), LinkRecord{});
  doc.init_document(640, kWhite, page_archive);
}

TAVRO_FUZZ_UNTRACED void check_page(const Document& doc) {
  if (doc.canvas == nullptr || doc.canvas_rows < kMinCanvasRows) std::abort();
  if (doc.canvas_rows != std::max(doc.page_height(), kMinCanvasRows)) std::abort();
  if (doc.image_count < 0 || doc.image_count > kMaxImages) std::abort();
  if (doc.link_count < 0 || doc.link_count > kMaxLinks) std::abort();
  if (doc.style_count < 0 || doc.style_count > kMaxStyles) std::abort();
  for (int i = 0; i < doc.link_count; ++i) {
    if (std::memchr(doc.links[i].target, '\0', kNameWindow) == nullptr) std::abort();
  }
}

bool show_page(Document& doc) {
  const Status status = doc.load_page("main.tvr", page_archive);
  if (!status.ok()) {
    const Failure& failure = status.failure();
    const bool library = failure.caption == kLibraryErrorCaption && failure.status == kLibraryErrorStatus &&
                         failure.output == FailureOutput::box;
    if (!library && !(failure == out_of_memory_failure())) std::abort();
    if (!doc.failure.has_value() || !(*doc.failure == failure)) std::abort();
    if (doc.canvas != nullptr || doc.image_count != 0 || doc.has_background != 0) std::abort();
    for (const ImageSlot& slot : doc.images) {
      if (slot.loaded != 0 || slot.pixels != nullptr) std::abort();
    }
    return false;
  }
  if (doc.failure.has_value()) std::abort();
  doc.render_page(kPageRenderOffset);
  check_page(doc);
  doc.release_page();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::set_up();
  fuzz::write_file("library.dat", fixture::library());
  ResourceArchive library;
  if (!library.open_archive("library.dat").ok() || !read_font_strips(library, strips).ok()) std::abort();
  fuzz::write_file("articles.dat", std::string());
  if (!page_archive.open_archive("articles.dat").ok()) std::abort();
  document = new Document(fuzz::kFuzzPageBudget);
  document->init_document(640, kWhite, page_archive);
  if (!register_library_fonts(*document, strips).ok()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::PageEntries entries = fuzz::split_page_input(input);
  for (const auto& [name, bytes] : entries) {
    if (picture_kind(name) == PictureKind::jpeg && fuzz::jpeg_claims_too_many(bytes)) return -1;
  }
  fuzz::write_file("articles.dat", fixture::archive(entries));
  forget_earlier_pages(*document);
  if (show_page(*document)) show_page(*document);
  return 0;
}
