// The language of the words on screen; see Language.h.
#include "platform/services/Language.h"

// Phones (the NDK's C library) have no gettext: the game speaks its own English there.
#if __has_include(<libintl.h>)
#include <libintl.h>
#else
#define bindtextdomain(domain, dir) ((void)(domain), (void)(dir), "")
#define bind_textdomain_codeset(domain, codeset) ((void)(domain), (void)(codeset), "")
#define textdomain(domain) ((void)(domain), "")
#define dgettext(domain, text) ((void)(domain), (text))
#define dngettext(domain, one, many, n) ((void)(domain), (n) == 1 ? (one) : (many))
#endif

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace cs {

namespace {

std::mutex witnessMutex;
ShownTextWitness& Witness() {
    static ShownTextWitness witness;
    return witness;
}

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }

bool IsCLocale(const char* name) { return !name || !std::strcmp(name, "C") || !std::strcmp(name, "POSIX"); }

// What the desktop asks for, as setlocale("") would read it: LC_ALL, LC_MESSAGES, LANG.
std::string DesktopLocaleName() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return {};
}

void ReplaceFirst(std::string& text, const std::string& value) {
    if (const size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
}

}  // namespace

std::filesystem::path FindLocaleDir(const std::filesystem::path& contentDir) {
    std::error_code ec;
    // PREFIX/share/cakeshop/content -> PREFIX/share/locale
    const std::filesystem::path share = contentDir.parent_path().parent_path();
    if (contentDir.filename() == "content" && contentDir.parent_path().filename() == "cakeshop" &&
        std::filesystem::is_directory(share / "locale", ec))
        return share / "locale";
    return std::filesystem::path(CAKESHOP_BUILD_DIR) / "locale";
}

std::string SetUpLanguage(const std::string& language, bool headless, const std::filesystem::path& localeDir) {
    bindtextdomain(kTextDomain, localeDir.c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");  // whatever the locale's own character set
    if (language == "en" || language == "C" || language == "POSIX" || (language.empty() && headless)) {
        std::setlocale(LC_MESSAGES, "C");
    } else {
        if (!language.empty()) setenv("LANGUAGE", language.c_str(), 1);
        const char* chosen = std::setlocale(LC_MESSAGES, "");
        // gettext follows LANGUAGE only under a locale that is not C. A desktop locale this system
        // has not generated fails setlocale; its language is followed all the same.
        if (!chosen || IsCLocale(chosen)) {
            const std::string desktop = DesktopLocaleName();
            const char* languageVar = std::getenv("LANGUAGE");
            if (language.empty() && (!languageVar || !*languageVar) && !desktop.empty() && desktop != "C" && desktop != "POSIX" &&
                desktop.rfind("C.", 0) != 0)
                setenv("LANGUAGE", desktop.c_str(), 1);
            languageVar = std::getenv("LANGUAGE");
            if (languageVar && *languageVar) std::setlocale(LC_MESSAGES, "C.UTF-8");
        }
    }
    // The C library's own messages (strerror, std::error_code's) go into the log, which stays in
    // English: its domain is pointed where no catalogue is.
    bindtextdomain("libc", "/dev/null");
    textdomain(kTextDomain);  // also forgets the look-ups made in the language before
    return CurrentLanguage();
}

std::string CurrentLanguage() {
    // The catalogue's header (the translation of "") names its language.
    const char* header = dgettext(kTextDomain, "");
    if (!header || !*header) return "en";
    const char* at = std::strstr(header, "Language: ");
    if (!at) return "en";
    at += std::strlen("Language: ");
    const char* end = std::strchr(at, '\n');
    std::string name(at, end ? static_cast<size_t>(end - at) : std::strlen(at));
    return name.empty() ? "en" : name;
}

bool HasWords(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (IsLetter(static_cast<unsigned char>(text[i])) && IsLetter(static_cast<unsigned char>(text[i + 1]))) return true;
    return false;
}

std::string Tr(const char* text) {
    if (!text) return {};
    if (!HasWords(text)) return text;
    return dgettext(kTextDomain, text);
}

std::string Tr(const std::string& text) { return Tr(text.c_str()); }

std::string TrArg(const char* text, const std::string& value) {
    std::string out = Tr(text);
    ReplaceFirst(out, value);
    return out;
}

std::string TrN(const char* one, const char* many, long n) {
    std::string out = dngettext(kTextDomain, one, many, static_cast<unsigned long>(n < 0 ? -n : n));
    ReplaceFirst(out, std::to_string(n));
    return out;
}

void SetShownTextWitness(ShownTextWitness witness) {
    std::lock_guard lock(witnessMutex);
    Witness() = std::move(witness);
}

void WitnessShownText(std::string_view file, std::string_view node, const std::string& text) {
    std::lock_guard lock(witnessMutex);
    if (Witness()) Witness()(file, node, text);
}

}  // namespace cs
