// Reads a gettext catalogue source (po/LANG.po, po/cakeshop.pot) for tests: each entry's msgid,
// plural msgid, translations and flags. Enough of the format for our own files: comments,
// "#, fuzzy", msgid, msgid_plural, msgstr, msgstr[N] and continued strings.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cs::testing {

// ReadPo walks a catalogue line by line, gathers one entry at a time in a PoEntry and files it
// under its msgid when the next entry, a blank line or the end of the file closes it. PoUnquote
// decodes the quoted part of each line. A file that cannot be opened gives an empty map, and so
// does one without entries.
struct PoEntry {
    std::string id;
    std::string idPlural;
    std::vector<std::string> strings;  // msgstr, or msgstr[0], msgstr[1]...
    bool fuzzy = false;
    bool Translated() const {
        // Without the empty check, an entry with no msgstr would pass the loop and count as
        // translated.
        if (fuzzy || strings.empty()) return false;
        for (const std::string& s : strings)
            if (s.empty()) return false;
        return true;
    }
};

inline std::string PoUnquote(const std::string& quoted) {
    std::string out;
    // Searching from both ends skips the keyword and keeps escaped quotes inside: msgstr[0] "a\"b"
    // gives a"b.
    const size_t a = quoted.find('"'), b = quoted.rfind('"');
    if (a == std::string::npos || b <= a) return out;
    for (size_t i = a + 1; i < b; ++i) {
        if (quoted[i] == '\\' && i + 1 < b) {
            const char c = quoted[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += quoted[i];
        }
    }
    return out;
}

// msgid -> entry, without the header (the entry of msgid "").
inline std::map<std::string, PoEntry> ReadPo(const std::filesystem::path& file) {
    std::map<std::string, PoEntry> entries;
    std::ifstream in(file, std::ios::binary);
    PoEntry cur;
    // The string that continuation lines extend; it points into cur, so flush clears it.
    std::string* target = nullptr;
    bool started = false;
    auto flush = [&] {
        // The id is tested only here because a long msgid starts as "" and is filled by the lines
        // after it. A repeated msgid replaces the earlier entry.
        if (started && !cur.id.empty()) entries[cur.id] = cur;
        cur = PoEntry{};
        target = nullptr;
        started = false;
    };
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            flush();
        } else if (line.rfind("#,", 0) == 0) {
            if (started) flush();
            cur.fuzzy = line.find("fuzzy") != std::string::npos;
        } else if (line[0] == '#') {
            // Before the msgid nothing is flushed, so a fuzzy flag already read survives further
            // comment lines.
            if (started) flush();
        } else if (line.rfind("msgid_plural ", 0) == 0) {
            cur.idPlural = PoUnquote(line);
            target = &cur.idPlural;
        } else if (line.rfind("msgid ", 0) == 0) {
            if (started) flush();
            started = true;
            cur.id = PoUnquote(line);
            target = &cur.id;
        } else if (line.rfind("msgstr", 0) == 0) {
            cur.strings.push_back(PoUnquote(line));
            // Taken afresh after each push_back, which may move the strings.
            target = &cur.strings.back();
        } else if (line[0] == '"' && target) {
            *target += PoUnquote(line);
        }
    }
    // The last entry may have no blank line after it.
    flush();
    return entries;
}

inline std::filesystem::path SourceDir() { return std::filesystem::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path(); }

// The languages of po/LINGUAS.
inline std::vector<std::string> ShippedLanguages() {
    std::vector<std::string> out;
    std::ifstream in(SourceDir() / "po" / "LINGUAS");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

}  // namespace cs::testing
