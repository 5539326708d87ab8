// Reading JSON that comes from outside the program: content files (scenes, templates, the build
// list, the sound recipes) and the values a driver script compares with.
//
// Text from outside may be anything, so these never throw and always bound what they accept:
// nesting is limited (copying, printing and comparing a JSON value recurse once per level, and so
// does the scene builder, so a file of 100,000 nested brackets would overflow the stack long after
// parsing), and a number too large for a double is an error with its place in the text rather
// than the parser's uncaught out_of_range. Every message says where the problem is (line and
// column) and what it is; a file that ends in the middle of a value says that it is cut short.
// Depends on nlohmann-json only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cs {

// Deeper than any of our files (the deepest scene nests 15 levels), shallow enough that every
// recursive walk over a value stays far from the stack's end, sanitizer builds included.
constexpr int kMaxJsonNesting = 256;

// Parses `text` into `out`. False with `reason` ("line 3, column 7: ...") when the text is not
// JSON, nests deeper than `maxNesting` or holds a number beyond the range of a double.
bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& reason, int maxNesting = kMaxJsonNesting);

// Reads a whole file as it is. False, with `error` naming the file, when it cannot be read, is no
// plain file (a folder, a pipe) or is larger than any content file should be (64 MB).
bool ReadTextFile(const std::filesystem::path& file, std::string& text, std::string& error);

// The same as ParseJsonText for a file; `error` begins with the file's name ("content/scenes/Cake1.json: ...").
bool ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& error,
                  int maxNesting = kMaxJsonNesting);

// Whether the text nests deeper than `maxNesting` (strings skipped): the first thing
// ParseJsonText refuses.
bool NestsDeeperThan(std::string_view text, int maxNesting = kMaxJsonNesting);

// The document as far down as `maxNesting`: every array or object deeper than that is left out
// of its parent. Only for finding, after ParseJsonText refused a text for its nesting, which part
// of it goes too deep; a text that is not JSON gives null.
nlohmann::json ParseJsonShallow(std::string_view text, int maxNesting = kMaxJsonNesting);

}  // namespace cs
