// The engine layer's rooms and the game's floors, and who may use whom, checked over the source
// tree: a room includes only rooms below it and a game floor only floors below it
// (docs/architecture.md draws the same pictures), a room's detail headers stay in the room, game
// folders name a room in every platform include, and the system libraries stay in the rooms that
// wrap them (no SDL in the engine, none of them in game code). The checker itself is
// tried on small trees first, so a checker that finds nothing cannot pass for a clean tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/EngineTestSupport.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

// Each room and the rooms it may include besides itself.
const std::map<std::string, std::set<std::string>>& AllowedRooms() {
    // Lookups here are direct, not transitive, so a room must list even what it reaches through
    // another: app names services although engine already has it. A room does not list itself,
    // because the check compares names before it looks here.
    static const std::map<std::string, std::set<std::string>> rooms = {
        {"services", {}},
        {"store", {}},
        {"engine", {"services", "store"}},
        {"audio", {"engine", "services", "store"}},
        {"render", {"engine", "services", "store"}},
        {"device", {"engine", "services", "store"}},
        {"ads", {"engine", "services", "store"}},
        {"app", {"engine", "services", "store", "audio", "render", "device", "ads"}},
        {"driver", {"app", "engine", "services", "store", "audio", "render", "device", "ads"}},
    };
    return rooms;
}

// System headers and the rooms that may include them.
struct SystemLibrary {
    // Only used as the start of the reported problem.
    const char* name;
    // Searched in one source line at a time and anchored at its start, so an include behind a //
    // is not counted.
    std::regex include;
    // Names must match the keys of AllowedRooms. They count for rooms only; game code is refused
    // whatever stands here.
    std::set<std::string> rooms;
};
const std::vector<SystemLibrary>& SystemLibraries() {
    // Static, so the patterns are compiled once and not again for each line of each file scanned.
    static const std::vector<SystemLibrary> libraries = {
        {"SDL", std::regex(R"(^\s*#\s*include\s*<SDL)"), {"render", "audio", "app"}},
        {"SQLite", std::regex(R"(^\s*#\s*include\s*<sqlite3)"), {"store", "services"}},
        {"curl", std::regex(R"(^\s*#\s*include\s*<curl/)"), {"services"}},
        {"gettext", std::regex(R"(^\s*#\s*include\s*<libintl)"), {"services"}},
    };
    return libraries;
}

// Each floor of the game (its folders under src/, all on the engine layer) and the floors it may
// include besides itself. Floors on one line of the picture do not include each other.
const std::map<std::string, std::set<std::string>>& GameFloors() {
    // These are folders directly under src/, so "app" and "ads" here are not the rooms of the same
    // name under platform/. As with the rooms, each set is written out in full: rewards names app
    // itself and does not inherit it from order.
    static const std::map<std::string, std::set<std::string>> floors = {
        {"app", {}},
        {"ads", {"app"}},
        {"promo", {"app", "ads"}},
        {"order", {"app", "ads", "promo"}},
        {"decorate", {"app", "ads", "promo"}},
        {"rewards", {"app", "ads", "promo", "order", "decorate"}},
        {"labs", {"app", "ads", "promo", "order", "decorate", "rewards"}},
    };
    return floors;
}

// The comparison is exact, so files with any other extension are never scanned.
bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp";
}

// Every rule broken under `src` (a tree laid out as the game's), one line each: "FILE:LINE: why".
std::vector<std::string> LayeringProblems(const fs::path& src) {
    // Group 1 is the path after "platform/": "platform/engine/Node.h" gives "engine/Node.h".
    static const std::regex platformInclude(R"(^\s*#\s*include\s*"platform/([^"]*)\")");
    // Group 1 is the whole path and group 2 its first folder: "order/Oven.h" gives "order/Oven.h"
    // and "order". A platform include matches too, with "platform" as its folder, so the caller
    // must still ask whether that folder is a floor.
    static const std::regex gameInclude(R"(^\s*#\s*include\s*"(([a-z]+)/[^"]*)\")");
    std::vector<std::string> problems;
    // `room` is a room's name, or a floor's when `game` is set. It must be a key of the matching
    // table, since the at() lookups below throw on an unknown name; both loops at the end make
    // sure of that before calling.
    auto check = [&](const fs::path& file, const std::string& room, bool game) {
        std::ifstream in(file);
        std::string line;
        int number = 0;
        const std::string where = fs::relative(file, src).generic_string();
        // Captures `number` by reference, so each report carries the line being read at that
        // moment.
        auto report = [&](const std::string& why) { problems.push_back(where + ":" + std::to_string(number) + ": " + why); };
        while (std::getline(in, line)) {
            ++number;
            // `game` is tested apart from the room list because floor names overlap room names:
            // src/app would otherwise pass as the room app, which may include SDL.
            for (const SystemLibrary& lib : SystemLibraries())
                if (std::regex_search(line, lib.include) && (game || !lib.rooms.count(room)))
                    report(std::string(lib.name) + " is included outside the rooms that wrap it");
            std::smatch m;
            // Handles game code including a floor. A missing header is reported alone, without the
            // floor rule: ads including an absent "labs/Lab.h" gives one problem although labs is
            // also above ads. Platform includes fall through to the room rules below.
            if (game && std::regex_search(line, m, gameInclude) && GameFloors().count(m[2])) {
                const std::string path = m[1], target = m[2];
                if (!fs::exists(src / path)) report("\"" + path + "\" does not exist");
                else if (target != room && !GameFloors().at(room).count(target))
                    report("floor " + room + " includes " + target + ", which is not below it");
                continue;
            }
            if (!std::regex_search(line, m, platformInclude)) continue;
            const std::string path = m[1];
            const size_t slash = path.find('/');
            // A header straight under platform/ has no slash, as in "platform/Node.h". It gets an
            // empty target, which is no room's name and so is reported next.
            const std::string target = slash == std::string::npos ? std::string() : path.substr(0, slash);
            if (!AllowedRooms().count(target)) {
                report("\"platform/" + path + "\" names no room");
                continue;
            }
            // Does not stop here, unlike the floor branch: a missing header in a higher room is
            // reported for both reasons.
            if (!fs::exists(src / "platform" / path)) report("\"platform/" + path + "\" does not exist");
            // The leading slash means detail must be a folder inside a room, as in
            // "render/detail/Cache.h".
            const bool detail = path.find("/detail/") != std::string::npos;
            if (detail && (game || target != room)) report("\"platform/" + path + "\" is a detail header of another room");
            // Only rooms are held to the table. Game code may include any room, as long as the
            // header is not a detail one.
            if (!game && target != room && !AllowedRooms().at(room).count(target))
                report("room " + room + " includes the higher room " + target);
        }
    };
    const fs::path platform = src / "platform";
    // A tree without platform/ is allowed; the iterator would throw on a missing folder.
    if (fs::is_directory(platform))
        for (const auto& entry : fs::recursive_directory_iterator(platform)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            const fs::path rel = fs::relative(entry.path(), platform);
            const std::string room = rel.begin()->string();
            // "Loose.cpp" has one path component, so its first part is a file name and no room;
            // "misc/Thing.h" has two, but misc is not in the table. Such files are reported
            // without a line number and their includes are not read.
            if (std::distance(rel.begin(), rel.end()) < 2 || !AllowedRooms().count(room)) {
                problems.push_back("platform/" + rel.generic_string() + ": not in a known room");
                continue;
            }
            check(entry.path(), room, false);
        }
    // Walks only the folders named as floors, skipping those that are absent, so a folder under
    // src/ that is neither platform nor a floor is not checked.
    for (const auto& [folder, below] : GameFloors()) {
        if (!fs::is_directory(src / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(src / folder))
            if (entry.is_regular_file() && IsSource(entry.path())) check(entry.path(), folder, true);
    }
    std::sort(problems.begin(), problems.end());
    return problems;
}

// Every `assert` under `src` (one line each, "FILE:LINE"): checks there are CS_CHECKs, which hold
// in the players' build too.
std::vector<std::string> Asserts(const fs::path& src) {
    // The character before the word may not be a letter or an underscore, which lets
    // static_assert( pass. The second half catches the include itself, so a file is listed even
    // before it uses the macro.
    static const std::regex use(R"((^|[^_A-Za-z])assert\s*\(|#\s*include\s*<(cassert|assert\.h)>)");
    std::vector<std::string> found;
    // Walks every folder, floor or not, and throws if `src` does not exist.
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, use)) found.push_back(fs::relative(entry.path(), src).generic_string() + ":" + std::to_string(number));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Gives each test its own empty tree under the temporary folder and removes it afterwards.
class LayeringTest : public ::testing::Test {
protected:
    fs::path root = testing::MakeTempDir("layering");
    void TearDown() override { fs::remove_all(root); }
    // Creates missing parent folders and replaces a file that is already there.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
};

TEST_F(LayeringTest, TheCheckerFindsEachKindOfBreak) {
    // A small legal tree: every case below adds one file to it.
    Write("platform/services/Clock.h", "#pragma once\n");
    Write("platform/engine/Node.h", "#include \"platform/services/Clock.h\"\n");
    Write("platform/render/Renderer.h", "#include <SDL2/SDL.h>\n#include \"platform/render/detail/Cache.h\"\n");
    Write("platform/render/detail/Cache.h", "#include \"platform/engine/Node.h\"\n");
    Write("app/Game.cpp", "#include \"platform/engine/Node.h\"\n#include <vector>\n");
    Write("app/Door.h", "#pragma once\n");
    Write("order/Oven.h", "#include \"app/Door.h\"\n");
    // Covers two legal includes at once: a lower floor and the file's own floor, which the table
    // does not list.
    Write("rewards/Gift.cpp", "#include \"order/Oven.h\"\n#include \"rewards/Gift.h\"\n");
    Write("rewards/Gift.h", "#pragma once\n");
    // The tree must start with no problems, or the cases below could not put a problem down to the
    // file they add.
    ASSERT_EQ(LayeringProblems(root), std::vector<std::string>{});

    struct Case {
        const char* file;
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"platform/engine/Bad.cpp", "#include \"platform/render/Renderer.h\"\n",
         "platform/engine/Bad.cpp:1: room engine includes the higher room render"},
        {"platform/engine/Sdl.cpp", "// a comment\n#include <SDL2/SDL_image.h>\n",
         "platform/engine/Sdl.cpp:2: SDL is included outside the rooms that wrap it"},
        {"platform/app/Peek.cpp", "#include \"platform/render/detail/Cache.h\"\n",
         "platform/app/Peek.cpp:1: \"platform/render/detail/Cache.h\" is a detail header of another room"},
        {"order/Oven.cpp", "#include \"platform/render/detail/Cache.h\"\n",
         "order/Oven.cpp:1: \"platform/render/detail/Cache.h\" is a detail header of another room"},
        {"order/Flat.cpp", "#include \"platform/Node.h\"\n", "order/Flat.cpp:1: \"platform/Node.h\" names no room"},
        {"order/Gone.cpp", "#include \"platform/engine/Gone.h\"\n",
         "order/Gone.cpp:1: \"platform/engine/Gone.h\" does not exist"},
        {"decorate/Db.cpp", "#include <sqlite3.h>\n", "decorate/Db.cpp:1: SQLite is included outside the rooms that wrap it"},
        {"order/Words.cpp", "#include <libintl.h>\n", "order/Words.cpp:1: gettext is included outside the rooms that wrap it"},
        {"platform/Loose.cpp", "\n", "platform/Loose.cpp: not in a known room"},
        {"platform/misc/Thing.h", "\n", "platform/misc/Thing.h: not in a known room"},
        {"platform/services/Up.cpp", "#include \"platform/engine/Node.h\"\n",
         "platform/services/Up.cpp:1: room services includes the higher room engine"},
        {"order/Up.cpp", "#include \"app/Door.h\"\n\n#include \"rewards/Gift.h\"\n",
         "order/Up.cpp:3: floor order includes rewards, which is not below it"},
        {"app/Up.h", "#include \"order/Oven.h\"\n", "app/Up.h:1: floor app includes order, which is not below it"},
        {"decorate/Beside.cpp", "#include \"order/Oven.h\"\n",
         "decorate/Beside.cpp:1: floor decorate includes order, which is not below it"},
        {"ads/Up.cpp", "#include \"labs/Lab.h\"\n", "ads/Up.cpp:1: \"labs/Lab.h\" does not exist"},
        {"order/Moved.cpp", "#include \"order/Gone.h\"\n", "order/Moved.cpp:1: \"order/Gone.h\" does not exist"},
    };
    for (const Case& c : cases) {
        Write(c.file, c.text);
        EXPECT_EQ(LayeringProblems(root), std::vector<std::string>{c.problem}) << c.file;
        // Takes the file away again so its problem does not show up in the next case.
        fs::remove(root / c.file);
    }
}

TEST_F(LayeringTest, TheGameKeepsItsRooms) {
    const fs::path src = fs::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path() / "src";
    // Without this a wrong path would pass, because the checker skips missing folders and would
    // return no problems.
    ASSERT_TRUE(fs::is_directory(src / "platform" / "engine")) << src;
    const std::vector<std::string> problems = LayeringProblems(src);
    // Joined into one text so that a failure shows every broken rule at once.
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}

TEST_F(LayeringTest, TheSourceChecksWithCsCheckNotAssert) {
    // Neither line may be reported: static_assert and CS_CHECK both resemble the forbidden call.
    Write("engine/Fine.cpp", "static_assert(sizeof(int) == 4);\nif (!CS_CHECK(x, \"x\")) return;\n");
    Write("engine/Old.cpp", "#include <cassert>\nvoid F() {\n    assert(x && \"x\");\n}\n");
    EXPECT_EQ(Asserts(root), (std::vector<std::string>{"engine/Old.cpp:1", "engine/Old.cpp:3"}));
    const fs::path src = fs::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path() / "src";
    EXPECT_EQ(Asserts(src), std::vector<std::string>{});
}

}  // namespace
}  // namespace cs
