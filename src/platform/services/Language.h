// The language of the words on screen: the game's texts are looked up in the "cakeshop" message
// catalogue of the system's gettext (po/ in the source tree; .mo files built into
// BUILD/locale/LANG/LC_MESSAGES and installed under share/locale). Game code writes a text the
// player sees as Tr("Bake!"); scene files need nothing, their shown fields (a label's text, a
// reminder's title and body) are looked up as they load (Fields.h, FieldInfo::Shown).
//
// Only the messages' category follows the desktop: SetUpLanguage sets LC_MESSAGES, never
// LC_NUMERIC or LC_ALL, so numbers, the store, the driver's answers and the log are written and
// read as in the C locale whatever the language; the C library's own messages (strerror, which the
// log quotes) stay in English too. Headless runs stay in English unless asked for a
// language, so scripted runs answer the same on every machine.
//
// Texts with no word in them (digits, "+5", "x0": fewer than two letters in a row) and empty texts
// are never looked up: gettext answers "" with the catalogue's header. Single-threaded set-up; the
// look-ups may run on any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Marks a text for the catalogue where it is written, when it is looked up later, where it is
// shown (a table of headlines, the store's notices): xgettext's keyword, it changes nothing.
#define TrNoop(s) (s)

namespace cs {

constexpr const char* kTextDomain = "cakeshop";

// Where the catalogues are: share/locale beside an installed content folder
// (PREFIX/share/cakeshop/content), else the build tree's locale folder.
std::filesystem::path FindLocaleDir(const std::filesystem::path& contentDir);

// Chooses the language. `language` (--language: "de", "fr_CA", "en"...) wins; empty is the
// desktop's in a window (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as gettext reads them) and English
// headless. When the desktop names a locale this system has not generated, its language is still
// followed (the catalogues need no locale of their own). Returns the language in use ("en" for
// the game's own English texts).
std::string SetUpLanguage(const std::string& language, bool headless, const std::filesystem::path& localeDir);

// The language the catalogue answers in ("en" until a language with a catalogue is chosen).
std::string CurrentLanguage();

// Whether `text` is one a translator sees: it holds a word (two letters in a row).
bool HasWords(std::string_view text);

// The text in the chosen language; the text itself when the catalogue has none for it.
std::string Tr(const char* text);
std::string Tr(const std::string& text);
// With "{}" in the text replaced by `value` after the look-up ("Reward in {} s").
std::string TrArg(const char* text, const std::string& value);
// The singular or plural form for `n` (the language's own rule), "{}" replaced by n.
std::string TrN(const char* one, const char* many, long n);

// Told of every shown text a scene or template file loads (the file, the object's path, the text
// as written), before it is looked up: the catalogue's extractor and its tests list them. One
// witness at a time; an empty function removes it.
using ShownTextWitness = std::function<void(std::string_view file, std::string_view node, const std::string& text)>;
void SetShownTextWitness(ShownTextWitness witness);
void WitnessShownText(std::string_view file, std::string_view node, const std::string& text);

}  // namespace cs
