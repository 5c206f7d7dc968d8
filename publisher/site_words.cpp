#include "publisher/site_words.h"

namespace {

struct Language {
  std::string_view tag;
  std::string_view help, soundtrack;
};

// Latin-1 bytes, as every text of a page is.
constexpr Language kLanguages[] = {
    {"da", "Hj\xE6lp", "Lydspor"},        {"de", "Hilfe", "Musik"},
    {"en", "Help", "Soundtrack"},         {"es", "Ayuda", "Banda sonora"},
    {"fi", "Ohje", "\xC4\xE4niraita"},    {"fr", "Aide", "Bande sonore"},
    {"is", "Hj\xE1lp", "Hlj\xF3\xF0r\xE1s"}, {"it", "Aiuto", "Colonna sonora"},
    {"nl", "Hulp", "Muziek"},             {"no", "Hjelp", "Lydspor"},
    {"nb", "Hjelp", "Lydspor"},           {"nn", "Hjelp", "Lydspor"},
    {"pt", "Ajuda", "Trilha sonora"},     {"sv", "Hj\xE4lp", "Ljudsp\xE5r"},
};

}  // namespace

std::optional<SiteWords> site_words(std::string_view lang) {
  std::string first(lang.substr(0, lang.find('-')));
  for (char& c : first) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  for (const Language& language : kLanguages) {
    if (language.tag == first) return SiteWords{std::string(language.help), std::string(language.soundtrack)};
  }
  return std::nullopt;
}

SiteWords english_site_words() { return *site_words("en"); }
