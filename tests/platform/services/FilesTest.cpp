// Whole-file reads and atomic replacement: what a replaced file holds, that nothing is left
// behind, and that a failed write leaves the old file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/EngineTestSupport.h"
#include "platform/services/Files.h"

namespace cs::testing {
namespace {

namespace fs = std::filesystem;

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller goes on. Binary mode and the string's own length keep zero bytes
// and line ends as given.
void Put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// A failed read is recorded without stopping the test and gives an empty string, so the "empty"
// case rests on this expectation as well as on its comparison.
std::string Contents(const fs::path& file) {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(file, text)) << file;
    return text;
}

TEST(FilesTest, AReplacedFileHoldsExactlyTheNewBytesAndNoPartIsLeft) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file yet
        std::string bytes;
    };
    // The explicit length 8 counts both zero bytes; built from the bare literal, the string would
    // end after its first 4 bytes.
    const Case cases[] = {
        {"a new file", nullptr, "{\"a\": 1}"},
        {"over a longer file", "a much longer old file", "short"},
        {"empty", "old", ""},
        {"binary with zero bytes", "old", std::string("\x89PNG\0\0\r\n", 8)},
        {"large", "old", std::string(3 * 1024 * 1024, 'x')},
    };
    for (const Case& c : cases) {
        const fs::path dir = MakeTempDir("files-replace");
        const fs::path file = dir / "remote.json";
        if (c.before) Put(file, c.before);
        const FileWrite w = ReplaceFile(file, c.bytes);
        EXPECT_TRUE(w.ok) << c.name << ": " << w.reason;
        EXPECT_TRUE(w.written) << c.name;
        // The suffix is added to the whole name, extension included: remote.json gives
        // remote.json.part in the same folder.
        EXPECT_EQ(w.part, dir / "remote.json.part") << c.name;
        EXPECT_EQ(Contents(file), c.bytes) << c.name;
        EXPECT_FALSE(fs::exists(w.part)) << c.name;
        // Counting the entries also catches a leftover under a name other than w.part.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << c.name;
        fs::remove_all(dir);
    }
}

TEST(FilesTest, AFailedReplacementLeavesTheOldFileAndNoPart) {
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so each arrangement works
        // from dir alone.
        void (*arrange)(const fs::path& dir);
        const char* file;
        bool written;       // the part file was written (the rename failed)
        const char* error;  // what WriteFileAtomically says, up to the system's reason
    };
    const Case cases[] = {
        {"the folder is missing", [](const fs::path&) {}, "missing/settings.json", false, "cannot write "},
        {"the part's place is taken by a folder",
         [](const fs::path& dir) {
             Put(dir / "settings.json", "old");
             fs::create_directories(dir / "settings.json.part" / "inside");
         },
         "settings.json", false, "cannot write "},
        {"the file's place is taken by a folder that is not empty",
         [](const fs::path& dir) {
             fs::create_directories(dir / "settings.json");
             Put(dir / "settings.json" / "inside", "old");
         },
         "settings.json", true, "cannot rename "},
    };
    for (const Case& c : cases) {
        const fs::path dir = MakeTempDir("files-fail");
        c.arrange(dir);
        const fs::path file = dir / c.file;
        // Both calls run on one arrangement, so the second meets the same obstacle only if the
        // first left it in place.
        const FileWrite w = ReplaceFile(file, "new");
        EXPECT_FALSE(w.ok) << c.name;
        EXPECT_EQ(w.written, c.written) << c.name;
        EXPECT_FALSE(w.reason.empty()) << c.name;
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(file, "new", error)) << c.name;
        // rfind with position 0 matches only at the start: for the first case the error must begin
        // with "cannot write ", then the path ending in missing/settings.json.part.
        EXPECT_EQ(error.rfind(std::string(c.error) + w.part.string(), 0), 0u) << c.name << ": " << error;
        if (c.written) {
            EXPECT_NE(error.find(": " + w.reason), std::string::npos) << c.name << ": " << error;
        }
        // What was there stays as it was; a part file written for nothing is gone.
        if (fs::is_regular_file(dir / "settings.json")) {
            EXPECT_EQ(Contents(dir / "settings.json"), "old") << c.name;
        }
        if (fs::is_directory(dir / "settings.json")) {
            EXPECT_EQ(Contents(dir / "settings.json" / "inside"), "old") << c.name;
        }
        // When the write itself failed, w.part may be the folder that the case put there, which
        // rightly still exists.
        if (c.written) {
            EXPECT_FALSE(fs::exists(w.part)) << c.name;
        }
        fs::remove_all(dir);
    }
}

TEST(FilesTest, AWholeFileIsReadAsItsBytesAndAMissingOneLeavesTheTextAlone) {
    const fs::path dir = MakeTempDir("files-read");
    // 4 letters, 2 line-end bytes, 1 zero byte and 4 letters make 11; without the length the
    // string would stop at 6.
    const std::string bytes = std::string("line\r\n\0tail", 11);
    Put(dir / "a", bytes);
    Put(dir / "empty", "");
    std::string text = "untouched";
    EXPECT_TRUE(ReadWholeFile(dir / "a", text));
    EXPECT_EQ(text, bytes);
    // The text still holds the 11 bytes of the previous read, so an empty result shows that a read
    // replaces and does not append.
    EXPECT_TRUE(ReadWholeFile(dir / "empty", text));
    EXPECT_EQ(text, "");
    text = "untouched";
    EXPECT_FALSE(ReadWholeFile(dir / "missing", text));
    EXPECT_EQ(text, "untouched");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace cs::testing
