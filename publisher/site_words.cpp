/*
 * Finds the site's fixed phrases in a small table keyed by lower-case language tag and returns
 * them as strings the caller owns.
 */
#include "publisher/site_words.h"

namespace {

// Some literals in the table below are split, as in "\xC5" "bn", because a hex escape runs on
// through every hex digit and would take in the b.
struct Language {
  std::string_view tag;
  std::string_view help, soundtrack, open_reader;
};

// Latin-1 bytes, as every text of a page is.
constexpr Language kLanguages[] = {
    {"da", "Hj\xE6lp", "Lydspor", "\xC5" "bn i l\xE6seren"},
    {"de", "Hilfe", "Musik", "Im Leser \xF6" "ffnen"},
    {"en", "Help", "Soundtrack", "Open in the reader"},
    {"es", "Ayuda", "Banda sonora", "Abrir en el lector"},
    {"fi", "Ohje", "\xC4\xE4niraita", "Avaa lukijassa"},
    {"fr", "Aide", "Bande sonore", "Ouvrir dans le lecteur"},
    {"is", "Hj\xE1lp", "Hlj\xF3\xF0r\xE1s", "Opna \xED lesaranum"},
    {"it", "Aiuto", "Colonna sonora", "Apri nel lettore"},
    {"nl", "Hulp", "Muziek", "Openen in de lezer"},
    {"no", "Hjelp", "Lydspor", "\xC5pne i leseren"},
    {"nb", "Hjelp", "Lydspor", "\xC5pne i leseren"},
    {"nn", "Hjelp", "Lydspor", "\xC5pne i lesaren"},
    {"pt", "Ajuda", "Trilha sonora", "Abrir no leitor"},
    {"sv", "Hj\xE4lp", "Ljudsp\xE5r", "\xD6ppna i l\xE4saren"},
};

}  // namespace

std::optional<SiteWords> site_words(std::string_view lang) {
  // Without a hyphen, find gives npos and the whole tag is kept. "PT-br" becomes "pt", while
  // "pt_BR" stays whole and matches no row.
  std::string first(lang.substr(0, lang.find('-')));
  for (char& c : first) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  for (const Language& language : kLanguages) {
    if (language.tag == first) {
      return SiteWords{std::string(language.help), std::string(language.soundtrack), std::string(language.open_reader)};
    }
  }
  return std::nullopt;
}

// Depends on the "en" row: without it this would dereference an empty optional.
SiteWords english_site_words() { return *site_words("en"); }
