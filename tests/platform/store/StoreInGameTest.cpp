// The progress store as the player meets it: the real game binary on a real data folder. A
// truncated 35-order store comes back whole, a store another program holds locked shows its progress
// with a notice for the grown-up, and the kill -9 soak: the 35 orders of
// tests/scripts/serve/thirty_five_orders_in_the_game.txt played while the game is killed with SIGKILL
// at 50 seeded random moments and started again each time on the same folder.
//
// How the soak plays on after a restart: it talks to the driver in interactive mode (one answer per
// command), asks the store for "CakeNum" and plays that order's section of the script (the part
// after its "# ---- order N" marker), then the next, until 35 orders are served. What depends on
// the restarts is handled as it comes instead of as the script has it, and not checked:
// - the greeting popup at the start of an order depends on how often the game scene was loaded:
//   whichever is shown is closed;
// - an order cut short saved none of what it changed (it is saved in one go when it is settled), so
//   every restart must find the store exactly as it was between two orders: the order counter, the
//   hearts, the bars and the ingredient count are compared with what was seen there before. The
//   script's own checks of the hearts balance, the bar and the ingredient count are left out (the
//   order's own hearts may differ on a replay, see below), and the way out of the unlock popup (to
//   the ingredient list, or straight on) is the one the popup shows;
// - an order's own hearts count a process-wide flag that the previous order may leave set and a
//   restart clears: they are only checked to be there.
// Every other check of the script is kept, "CakeNum" among them.
//
// A kill is an (order, command, delay) triple: the command is sent, and SIGKILL follows after the
// delay without waiting for the answer, so kills land inside frames and commits; command -1 kills
// the game while it starts up (or, when the order is reached in a running game, in the first frames
// of its scene). After every kill the file must pass PRAGMA integrity_check, and every restart must
// come up on the game scene with a clean store (no recovery, nothing in memory only) and a
// "CakeNum" that never went back. In the end every order has its hearts: none was lost.
//
// It takes about 9 s on 2 cores. Under the sanitizers, where the game is some fifteen times slower,
// it plays the first 8 orders with 12 kills. CAKESHOP_SOAK_KILLS, CAKESHOP_SOAK_ORDERS and
// CAKESHOP_SOAK_SEED make a longer or another run by hand. Depends on the game binary, POSIX
// processes and SQLite (to look at the file from outside).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Sanitized.h"

namespace cs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using testing::kSanitized;

fs::path ThirtyFiveOrders() {
    return fs::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / "serve" / "thirty_five_orders_in_the_game.txt";
}

// First column of every row, through a connection of its own that only reads.
std::vector<std::string> Query(const fs::path& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                rows.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// One run of `cakeshop --headless --script -` on a data folder.
class GameSession {
public:
    GameSession(const fs::path& data, const fs::path& errors) {
        int toGame[2] = {-1, -1};
        int fromGame[2] = {-1, -1};
        if (pipe(toGame) != 0 || pipe(fromGame) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toGame[0], 0);
            dup2(fromGame[1], 1);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(err, 2);
            close(toGame[1]);
            close(fromGame[0]);
            const std::string dataDir = data.string();
            const char* argv[] = {CAKESHOP_BINARY, "--headless", "--script", "-", "--data-dir", dataDir.c_str(),
                                  "--scene",       "Cake1",      nullptr};
            execv(CAKESHOP_BINARY, const_cast<char**>(argv));
            _exit(127);
        }
        close(toGame[0]);
        close(fromGame[1]);
        write_ = toGame[1];
        read_ = fromGame[0];
    }
    ~GameSession() {
        Kill();
        if (read_ >= 0) {
            close(read_);
        }
    }
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    bool Send(const std::string& command) {
        const std::string line = command + "\n";
        return write_ >= 0 && write(write_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    // The next answer line; empty when the game ended or said nothing for 60 s.
    std::string Answer() {
        std::string answer;
        for (;;) {
            if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
                answer = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return answer;
            }
            pollfd p{read_, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0) {
                return {};
            }
            char chunk[4096];
            const ssize_t n = read(read_, chunk, sizeof chunk);
            if (n <= 0) {
                return {};
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    std::string Ask(const std::string& command) { return Send(command) ? Answer() : std::string(); }
    // SIGKILL; true when the game was still running to receive it.
    bool Kill() {
        if (pid_ <= 0) {
            return false;
        }
        kill(pid_, SIGKILL);
        return Reap() == -SIGKILL;
    }
    // Ends standard input and waits: the exit status, or minus the signal that ended it.
    int Finish() { return Reap(); }

private:
    int Reap() {
        if (write_ >= 0) {
            close(write_);
            write_ = -1;
        }
        if (pid_ <= 0) {
            return -1;
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }

    pid_t pid_ = -1;
    int write_ = -1;
    int read_ = -1;
    std::string buffer_ = {};
};

bool Passed(const std::string& answer) { return answer == "{\"ok\":true}"; }

int StoreInt(GameSession& game, const std::string& key) {
    const Json answer = Json::parse(game.Ask("store " + key), nullptr, false);
    return answer.is_object() && answer["value"].is_number_integer() ? answer["value"].get<int>() : 0;
}

// What one served order changes, as the store holds it between two orders: the order counter,
// the hearts, the bars and the ingredient count, as the driver answers them.
std::string OrderState(GameSession& game) {
    std::string state;
    for (const char* key : {"CakeNum", "HeartsCollect", "BarValPref", "GiftPercent", "IngreToUnlock"}) {
        state += game.Ask(std::string("store ") + key) + " ";
    }
    return state;
}

bool Shown(GameSession& game, const std::string& ref) {
    const Json answer = Json::parse(game.Ask("node " + ref), nullptr, false);
    return answer.is_object() && answer.value("shown", false);
}

// Waits (at most 6 s, in steps of 0.2 s) until a popup's close button has grown in: the greetings
// offer it a second or more after they open (the rate-us notice after its wobble).
bool WaitForClose(GameSession& game, const std::string& close) {
    for (int i = 0; i < 30; ++i) {
        const Json answer = Json::parse(game.Ask("node " + close), nullptr, false);
        if (answer.is_object() && answer.value("shown", false) && answer["sx"].is_number() && answer["sx"].get<double>() >= 0.99)
            return true;
        if (!Passed(game.Ask("wait 0.2"))) return false;
    }
    return false;
}

// The commands of each order's section of the 35-order script. Left to the soak, which plays them
// as the game is at the time: the greeting popup at the start (whichever is shown is closed) and the
// way out of the ingredient-unlock popup at the end, "@ending". Left out: the checks of the hearts
// balance and of the ingredient bar and count; the check of the order's own hearts only asks that
// it was served.
std::vector<std::vector<std::string>> OrderSections() {
    std::vector<std::vector<std::string>> sections;
    std::ifstream in(ThirtyFiveOrders());
    std::string line;
    bool prelude = false;
    bool ending = false;
    while (std::getline(in, line)) {
        if (line.rfind("# ---- order ", 0) == 0) {
            sections.emplace_back();
            prelude = true;
            ending = false;
            continue;
        }
        if (sections.empty() || line.empty() || line[0] == '#') {
            continue;
        }
        const bool popupLine = line == "wait 2.2" || line == "wait 0.5" || line == "wait 1.7" || line == "wait 3.6" ||
                               line.rfind("expect node /Cake1/Canvas/Pop_MainPanel shown", 0) == 0 ||
                               line.rfind("tap /Cake1/Canvas/Pop_MainPanel/", 0) == 0;
        if (prelude && popupLine) {
            continue;
        }
        prelude = false;
        if (line.rfind("tap NewIngreLock_Obj.", 0) == 0) {
            sections.back().push_back("@ending");
            ending = true;
            continue;
        }
        const bool endingLine = line.rfind("tap AllIngreList_Obj.", 0) == 0 || line.rfind("wait ", 0) == 0;
        if ((ending && endingLine) || line.rfind("expect store HeartsCollect", 0) == 0 ||
            line.rfind("expect store IngreToUnlock", 0) == 0 || line.rfind("expect store BarValPref", 0) == 0) {
            continue;
        }
        // The gift bar's gift is declined wherever it opens: a kill between the bar's step and the
        // end of the order lets the replayed order step the bar again, so it may open an order early.
        if (line.rfind("expect node /Cake1/Canvas/MainPanel/GiftPopOnBtn", 0) == 0 ||
            line.rfind("tap /Cake1/Canvas/MainPanel/GiftPopOnBtn/", 0) == 0) {
            continue;
        }
        if (line == "tap @OrderCheck_Obj.Contnue_Click") {
            sections.back().push_back("@gift");
        }
        if (line.rfind("expect store CakeHeart", 0) == 0) {
            line = line.substr(0, line.find(" ==")) + " >= 1";  // served, whatever it earned
        }
        sections.back().push_back(line);
    }
    return sections;
}

// The way out of the ingredient-unlock popup: to the ingredient list when a group was unlocked,
// else straight to the next order; then the next order's scene loads.
std::vector<std::string> Ending(GameSession& game) {
    if (Shown(game, "NewIngreLock_Obj.CollectBtn")) {
        return {"tap NewIngreLock_Obj.CollectBtn", "wait 2.4", "tap AllIngreList_Obj.Btn", "wait 0.6", "wait 0.2"};
    }
    return {"tap NewIngreLock_Obj.NextOrderBtn", "wait 0.6", "wait 0.2"};
}

// Over the order check: the gift bar's gift, when it is open, is declined with its close.
std::vector<std::string> Gift(GameSession& game) {
    const std::string gift = "/Cake1/Canvas/MainPanel/GiftPopOnBtn";
    if (!Shown(game, gift)) return {"wait 0.1"};
    return {"tap " + gift + "/Close", "wait 0.3"};
}

// The greeting popup part of an order: 2.2 s after the scene starts, with whichever popup is shown
// closed on the way.
std::vector<std::string> Prelude(GameSession& game) {
    std::vector<std::string> failures;
    if (!Passed(game.Ask("wait 0.5"))) {
        failures.push_back("wait 0.5");
    }
    if (Shown(game, "/Cake1/Canvas/Pop_MainPanel")) {
        // The gifts keep their close beside the sheet (the sheet slides away as a box opens).
        for (const auto& [popup, close] : {std::pair{"HourlyGiftPop", "/Close"}, std::pair{"GiftPop", "/Close"},
                                           std::pair{"RateUsPop", "/Sheet/Close"}}) {
            const std::string ref = std::string("/Cake1/Canvas/Pop_MainPanel/") + popup;
            if (Shown(game, ref) && (!WaitForClose(game, ref + close) || !Passed(game.Ask("tap " + ref + close)))) {
                failures.push_back(std::string("closing ") + popup);
            }
        }
    }
    if (!Passed(game.Ask("wait 1.7"))) {
        failures.push_back("wait 1.7");
    }
    return failures;
}

struct Kill {
    int order = 0;
    int command = -1;  // -1: while the game starts up, or as the order's scene begins
    int delayUs = 0;
};

class StoreInGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cs-store-game-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        data_ = dir_ / "data";
        errors_ = dir_ / "stderr.txt";
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(dir_, error);
    }
    fs::path File() const { return data_ / "progress.db"; }
    std::string Errors() const {
        std::ifstream in(errors_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The store the 35-order script leaves, written through the game itself: the values go in
    // after the first start has laid the file out as every start does (the values, their key
    // index, then the reminders' table on the last page).
    void MakeThirtyFiveOrderStore() {
        GameSession game(data_, errors_);
        std::vector<std::string> sets = {
            "set CustPref int 0",      "set GiftPref int 33",      "set IngreToUnlock int 20",  "set \"Leo,1\" int 1",
            "set \"Mia,0\" int 1",     "set OnlyOneTime int 35",   "set _FirstTime int 1",      "set oneTime int 35",
            "set HeartsCollect int 404", "set BarValPref float 0", "set CakeNum int 35",
            "set StartHour text -8584340032854609141"};
        for (int order = 0; order < 35; ++order) {
            sets.push_back("set CakeHeart" + std::to_string(order) + " int " + (order % 5 == 4 ? "2" : "3"));
        }
        for (const std::string& set : sets) {
            ASSERT_TRUE(Passed(game.Ask(set))) << set;
        }
        ASSERT_EQ(game.Finish(), 0) << Errors();
    }

    fs::path dir_ = {};
    fs::path data_ = {};
    fs::path errors_ = {};
};

TEST_F(StoreInGameTest, TruncatedStoreOfThirtyFiveOrdersComesBackWhole) {
    MakeThirtyFiveOrderStore();
    const auto values = Query(File(), "SELECT key || '=' || coalesce(ival, tval) FROM kv ORDER BY key");
    // The script's values and what every start writes, oven 0 and plate 0 (always unlocked) and the
    // retention report's start date among them.
    ASSERT_EQ(values.size(), 50u);
    ASSERT_EQ(fs::file_size(File()), 16384u);
    ASSERT_EQ(Query(File(), "SELECT rootpage FROM sqlite_master WHERE name = 'notifications'"),
              std::vector<std::string>{"4"});
    // The reminders' table is the file's last page: cut off, SQLite refuses every statement until
    // it is told to ignore the schema entry that points past the end.
    fs::resize_file(File(), 12288);

    GameSession game(data_, errors_);
    const Json logs = Json::parse(game.Ask("logs"), nullptr, false);
    ASSERT_TRUE(logs.is_object()) << Errors();
    std::vector<std::string> storeLines;
    for (const Json& line : logs["logs"]) {
        if (line.get<std::string>().find("ProgressStore") != std::string::npos) {
            storeLines.push_back(line.get<std::string>());
        }
    }
    ASSERT_EQ(storeLines.size(), 1u) << logs.dump();
    EXPECT_NE(storeLines[0].find("salvaged 50 values"), std::string::npos) << storeLines[0];
    EXPECT_EQ(StoreInt(game, "CakeNum"), 35);
    EXPECT_EQ(game.Finish(), 0) << Errors();
    EXPECT_TRUE(fs::exists(data_ / "progress.db.corrupt-1"));
    // Every value is back as it was, except the scene-load counters, which the start just moved on.
    const auto after = Query(File(), "SELECT key || '=' || coalesce(ival, tval) FROM kv ORDER BY key");
    std::vector<std::string> missing;
    std::set_difference(values.begin(), values.end(), after.begin(), after.end(), std::back_inserter(missing));
    for (const std::string& value : missing) {
        EXPECT_TRUE(value.rfind("GiftPref=", 0) == 0 || value.rfind("oneTime=", 0) == 0 ||
                    value.rfind("OnlyOneTime=", 0) == 0)
            << value << " was lost";
    }
}

TEST_F(StoreInGameTest, StoreHeldByAnotherProgramShowsTheProgressAndTellsTheGrownUp) {
    fs::create_directories(data_);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA journal_mode = WAL; PRAGMA user_version = 1;"
                           "CREATE TABLE kv(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ival INTEGER, fval REAL, "
                           "tval TEXT);"
                           "INSERT INTO kv VALUES('CakeNum', 0, 12, NULL, NULL), ('HeartsCollect', 0, 140, NULL, NULL);"
                           "BEGIN IMMEDIATE;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    GameSession game(data_, errors_);
    EXPECT_EQ(StoreInt(game, "CakeNum"), 12);
    EXPECT_EQ(StoreInt(game, "HeartsCollect"), 140);
    const Json toasts = Json::parse(game.Ask("toasts"), nullptr, false);
    ASSERT_TRUE(toasts.is_object()) << Errors();
    ASSERT_EQ(toasts["toasts"].size(), 1u) << toasts.dump();
    EXPECT_NE(toasts["toasts"][0]["text"].get<std::string>().find("can't save right now"), std::string::npos);
    EXPECT_TRUE(Passed(game.Ask("expect node /DontDestroyOnLoad/ScreenNotice/Strip shown == true")));
    EXPECT_TRUE(Passed(game.Ask("wait 10.1")));
    EXPECT_TRUE(Passed(game.Ask("expect scene == Cake1")));
    EXPECT_FALSE(Shown(game, "/DontDestroyOnLoad/ScreenNotice/Strip")) << "the notice goes after a while";

    // The other program lets go. An order is in play, and what it changed is saved in one go with
    // the rest of it, so leaving the app for a moment does not write half of it; closing the game
    // saves what it did meanwhile.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(Passed(game.Ask("focus lost")));
    EXPECT_TRUE(Query(File(), "SELECT ival FROM kv WHERE key = 'oneTime'").empty());
    EXPECT_EQ(game.Finish(), 0) << Errors();
    EXPECT_EQ(Query(File(), "SELECT ival FROM kv WHERE key = 'oneTime'"), std::vector<std::string>{"1"});
    EXPECT_FALSE(fs::exists(data_ / "progress.db.corrupt-1"));
    EXPECT_EQ(Query(File(), "SELECT ival FROM kv WHERE key = 'CakeNum'"), std::vector<std::string>{"12"});
}

TEST_F(StoreInGameTest, KilledAtFiftyRandomMomentsTheStoreHoldsAndEveryOrderIsServed) {
    const auto sections = OrderSections();
    ASSERT_EQ(sections.size(), 35u);
    const char* killsText = std::getenv("CAKESHOP_SOAK_KILLS");
    const char* ordersText = std::getenv("CAKESHOP_SOAK_ORDERS");
    const char* seedText = std::getenv("CAKESHOP_SOAK_SEED");
    const int kills = killsText != nullptr ? std::atoi(killsText) : (kSanitized ? 12 : 50);
    const int orders = std::clamp(ordersText != nullptr ? std::atoi(ordersText) : (kSanitized ? 8 : 35), 1, 35);
    std::mt19937 random(seedText != nullptr ? static_cast<unsigned>(std::atoi(seedText)) : 21u);

    // The kills in the order they fire. One that falls in an order already served when it comes
    // due (the order was finished by a replay, or a kill after its commit moved the game on) fires
    // in the next order; those left when the last order is served kill the game while it starts.
    std::vector<Kill> schedule;
    for (int i = 0; i < kills; ++i) {
        Kill k;
        k.order = std::uniform_int_distribution<int>(0, orders - 1)(random);
        k.command = std::uniform_int_distribution<int>(-1, static_cast<int>(sections[k.order].size()) - 1)(random);
        k.delayUs = std::uniform_int_distribution<int>(0, k.command < 0 ? 150000 : 4000)(random);
        schedule.push_back(k);
    }
    std::stable_sort(schedule.begin(), schedule.end(), [](const Kill& a, const Kill& b) { return a.order < b.order; });
    size_t next = 0;
    auto due = [&](int order) { return next < schedule.size() && schedule[next].order <= order ? &schedule[next] : nullptr; };

    const auto start = std::chrono::steady_clock::now();
    int cakeNum = 0;  // the most the store was ever seen to hold
    std::map<int, std::string> between;  // the store between order n - 1 and order n, by n
    int killed = 0;
    int starts = 0;
    std::vector<std::string> failures;
    auto checkFile = [&](const std::string& when) {
        if (fs::exists(File()) && Query(File(), "PRAGMA integrity_check") != std::vector<std::string>{"ok"}) {
            failures.push_back("integrity check failed after a kill " + when);
        }
    };
    while ((cakeNum < orders || next < schedule.size()) && failures.empty()) {
        GameSession game(data_, errors_);
        ++starts;
        if (const Kill* k = due(cakeNum); (k != nullptr && k->command < 0) || cakeNum >= orders) {
            std::this_thread::sleep_for(std::chrono::microseconds(k != nullptr && k->command < 0 ? k->delayUs : 60000));
            ++next;
            killed += game.Kill() ? 1 : 0;
            checkFile("during start-up");
            continue;
        }
        // The restart came up fine: on the game scene, the store opened cleanly, no progress lost.
        const std::string scene = game.Ask("expect scene == Cake1");
        if (!Passed(scene)) {
            failures.push_back("start " + std::to_string(starts) + " did not come up: " + scene + "\n" + Errors());
            break;
        }
        const Json logs = Json::parse(game.Ask("logs"), nullptr, false);
        for (const Json& line : logs.value("logs", Json::array())) {
            if (line.get<std::string>().find("ProgressStore") != std::string::npos) {
                failures.push_back("start " + std::to_string(starts) + ": " + line.get<std::string>());
            }
        }
        const int stored = StoreInt(game, "CakeNum");
        if (stored < cakeNum) {
            failures.push_back("CakeNum went back from " + std::to_string(cakeNum) + " to " + std::to_string(stored));
        }
        cakeNum = std::max(cakeNum, stored);
        // An order's changes are saved together: a restart finds the store exactly as it was
        // between two orders, never with an order half paid (which the replay would pay again).
        const std::string state = OrderState(game);
        if (const auto seen = between.find(stored); seen == between.end()) {
            between[stored] = state;
        } else if (seen->second != state) {
            failures.push_back("start " + std::to_string(starts) + " found order " + std::to_string(stored) +
                               " half saved: " + state + "against " + seen->second);
        }

        bool wasKilled = false;
        auto killAfter = [&](const std::string& command, int delayUs) {
            game.Send(command);
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            ++next;
            killed += game.Kill() ? 1 : 0;
            wasKilled = true;
        };
        while (cakeNum < orders && !wasKilled && failures.empty()) {
            const int order = cakeNum;
            const Kill* k = due(order);
            if (k != nullptr && k->command < 0) {
                killAfter("wait 0.5", k->delayUs % 4000);  // in the first frames of the order's scene
                break;
            }
            for (const std::string& failure : Prelude(game)) {
                failures.push_back("order " + std::to_string(order) + ": " + failure);
            }
            std::vector<std::string> commands = sections[order];
            for (size_t i = 0; i < commands.size() && failures.empty() && !wasKilled; ++i) {
                if (commands[i] == "@ending") {
                    const auto way = Ending(game);
                    commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(i));
                    commands.insert(commands.begin() + static_cast<std::ptrdiff_t>(i), way.begin(), way.end());
                }
                if (commands[i] == "@gift") {
                    commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(i));
                    const auto way = Gift(game);
                    commands.insert(commands.begin() + static_cast<std::ptrdiff_t>(i), way.begin(), way.end());
                }
                if (k != nullptr && static_cast<size_t>(k->command) <= i) {
                    killAfter(commands[i], k->delayUs);
                    break;
                }
                const std::string answer = game.Ask(commands[i]);
                if (answer.empty() || answer.front() != '{' || answer.find("\"expect\":\"failed\"") != std::string::npos ||
                    answer.find("\"error\"") != std::string::npos) {
                    failures.push_back("order " + std::to_string(order) + ", '" + commands[i] + "': " + answer);
                }
            }
            if (!wasKilled && failures.empty()) {
                cakeNum = order + 1;  // the section checked "CakeNum" itself
                between.try_emplace(cakeNum, OrderState(game));  // the next order's scene has loaded
            }
        }
        if (wasKilled) {
            checkFile("in order " + std::to_string(cakeNum));
        } else if (failures.empty() && game.Finish() != 0) {
            failures.push_back("the last run did not end well\n" + Errors());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
    ASSERT_TRUE(failures.empty());
    std::cout << "soak: " << killed << " kills, " << starts << " starts, " << orders << " orders in " << seconds << " s\n";
    RecordProperty("kills", killed);
    RecordProperty("starts", starts);

    EXPECT_EQ(killed, kills) << "every kill found the game running";
    EXPECT_EQ(Query(File(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(Query(File(), "SELECT ival FROM kv WHERE key = 'CakeNum'"), std::vector<std::string>{std::to_string(orders)});
    // No order was lost: each one's hearts were written when it was served.
    EXPECT_EQ(Query(File(), "SELECT count(*) FROM kv WHERE key LIKE 'CakeHeart%' AND ival BETWEEN 1 AND 3"),
              std::vector<std::string>{std::to_string(orders)});
    EXPECT_FALSE(fs::exists(data_ / "progress.db.corrupt-1"));
}

// Leaving the game in the middle of an order schedules the reminders and marks them as scheduled.
// The mark is saved at once, though the order's changes wait for it to be settled: a game killed
// while it is away (as a phone does to a game in the background) schedules nothing twice.
TEST_F(StoreInGameTest, RemindersScheduledInTheMiddleOfAnOrderAreNotScheduledAgainAfterAKill) {
    size_t scheduled = 0;
    {
        GameSession game(data_, errors_);
        ASSERT_TRUE(Passed(game.Ask("expect scene == Cake1"))) << Errors();
        ASSERT_TRUE(Passed(game.Ask("focus lost"))) << Errors();
        EXPECT_EQ(Query(File(), "SELECT ival FROM kv WHERE key = 'NotificationSent'"), std::vector<std::string>{"1"});
        EXPECT_TRUE(Query(File(), "SELECT ival FROM kv WHERE key = 'oneTime'").empty()) << "the order is still held";
        scheduled = Query(File(), "SELECT id FROM notifications").size();
        EXPECT_GT(scheduled, 0u);
    }  // killed while away
    GameSession game(data_, errors_);
    ASSERT_TRUE(Passed(game.Ask("expect scene == Cake1"))) << Errors();
    ASSERT_TRUE(Passed(game.Ask("focus lost"))) << Errors();
    EXPECT_EQ(Query(File(), "SELECT id FROM notifications").size(), scheduled);
    EXPECT_EQ(game.Finish(), 0) << Errors();
}

}  // namespace
}  // namespace cs
