// Store files the player cannot open or write (modes, owners, locks), run in a child as another user
// when the tests run as root: never mistaken for damage, and saved once writing works again.
#include "tests/platform/store/ProgressStoreTestSupport.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <map>

namespace cs::testing {
namespace {

// ---- files the player cannot open or write
//
// File modes do not stop root, so when the tests run as root the store runs in a child process as
// the user "nobody" (65534); otherwise the child is the test's own user, and only the case that
// needs the file to belong to someone else is skipped.

uid_t PlayerUid() { return geteuid() == 0 ? 65534 : geteuid(); }
gid_t PlayerGid() { return geteuid() == 0 ? 65534 : getegid(); }

// What the store showed in the child, sent back through a pipe.
struct PlayerView {
    bool ran = false;
    bool ok = false;
    bool readOnly = false;
    bool recovered = false;
    bool notice = false;
    int32_t cakeNum = -1;  // -1: absent
    int32_t hearts = -1;
    bool savedAtOnce = false;
    int commitsUntilSaved = 0;  // counted from the first, with writing put right after it; 0: never
    int logLines = 0;           // while the store was open
    char log[2048] = {};  // the log lines, joined
};

// Whether a child can become the player: as root it must be allowed to switch users.
bool CanBecomePlayer() {
    if (geteuid() != 0) {
        return true;
    }
    const pid_t child = fork();
    if (child == 0) {
        _exit(setresgid(PlayerGid(), PlayerGid(), PlayerGid()) == 0 && setresuid(PlayerUid(), PlayerUid(), PlayerUid()) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr const char* kCannotBecomePlayer =
    "running as root without the right to switch users, and file modes do not stop root";

// Runs `work` in a child, as the player when asPlayer (else as the test's own user).
PlayerView RunAsPlayer(bool asPlayer, const std::function<void(PlayerView&, std::vector<std::string>&)>& work) {
    int channel[2] = {-1, -1};
    PlayerView view;
    if (pipe(channel) != 0) {
        return view;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (asPlayer && geteuid() == 0 &&
            (setresgid(PlayerGid(), PlayerGid(), PlayerGid()) != 0 || setresuid(PlayerUid(), PlayerUid(), PlayerUid()) != 0)) {
            _exit(7);
        }
        PlayerView seen;
        std::vector<std::string> lines;
        work(seen, lines);
        std::string joined;
        for (const std::string& line : lines) {
            joined += line + "\n";
        }
        std::snprintf(seen.log, sizeof seen.log, "%s", joined.c_str());
        seen.ran = true;
        (void)!write(channel[1], &seen, sizeof seen);
        _exit(0);
    }
    close(channel[1]);
    if (child > 0) {
        if (read(channel[0], &view, sizeof view) != static_cast<ssize_t>(sizeof view)) {
            view = PlayerView{};
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    close(channel[0]);
    return view;
}

// Every file of a folder with its bytes; for -shm files (which readers write to) only the name.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        contents[name] = name.ends_with("-shm") ? std::string() : ReadBytes(entry.path());
    }
    return contents;
}

class StoreAccessTest;

struct AccessCase {
    const char* name;
    bool asPlayer;   // the store runs as the player; false: as the test's own user (a lock is the problem)
    bool needsRoot;  // the file must belong to another user than the player
    std::function<void(StoreAccessTest&)> block;
    std::function<void(StoreAccessTest&)> unblock;
    bool readable;   // the player's progress can be read, and is shown
    int32_t hearts;  // the hearts the file holds
    bool damaged;    // the file is damaged as well: it is moved aside once it can be written
};

// Test names show the case, not its bytes.
void PrintTo(const AccessCase& c, std::ostream* out) { *out << c.name; }

class StoreAccessTest : public ProgressStoreTest, public ::testing::WithParamInterface<AccessCase> {
public:
    void TearDown() override {
        if (other != nullptr) {
            sqlite3_close(other);
        }
        ProgressStoreTest::TearDown();
    }
    fs::path Save() const { return file_.parent_path(); }
    fs::path File() const { return file_; }
    void Mode(const fs::path& path, mode_t mode) { ASSERT_EQ(chmod(path.c_str(), mode), 0) << path; }
    void Own(const fs::path& path, uid_t uid, gid_t gid) { ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path; }
    // Another program's connection, holding the lock the case asks for after one commit of its own.
    void HoldLock(const char* sql) {
        ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    }
    void ReleaseLock() {
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        other = nullptr;
    }
    // The game was killed with its last commit (one more heart) still in the -wal.
    void KillAfterOneMoreHeart() {
        RunChildUntilKilled([this] {
            ProgressStore store;
            store.SetLogger([](const std::string&) {});
            if (!store.Open(file_).ok) {
                _exit(3);
            }
            store.AddInt("HeartsCollect", 1);
            store.Commit();
            raise(SIGKILL);
        });
        for (const char* sidecar : {"-wal", "-shm"}) {
            Own(fs::path(file_) += sidecar, PlayerUid(), PlayerGid());
        }
    }
    sqlite3* other = nullptr;
};

const std::vector<AccessCase>& AccessCases() {
    static const std::vector<AccessCase> cases = {
        {"ModeZero", true, false, [](StoreAccessTest& t) { t.Mode(t.File(), 0); },
         [](StoreAccessTest& t) { t.Mode(t.File(), 0644); }, false, 404, false},
        {"ModeSixHundredOwnedByAnotherUser", true, true,
         [](StoreAccessTest& t) {
             t.Own(t.File(), 0, 0);
             t.Mode(t.File(), 0600);
         },
         [](StoreAccessTest& t) { t.Own(t.File(), PlayerUid(), PlayerGid()); }, false, 404, false},
        // The data folder given to another user and closed to all: whether the file is even there
        // is unknown, so nothing was read.
        {"DataFolderOfAnotherUserModeZero", true, true,
         [](StoreAccessTest& t) {
             t.Own(t.Save(), 0, 0);
             t.Mode(t.Save(), 0);
         },
         [](StoreAccessTest& t) {
             t.Own(t.Save(), PlayerUid(), PlayerGid());
             t.Mode(t.Save(), 0755);
         },
         false, 404, false},
        {"ReadOnlyFile", true, false, [](StoreAccessTest& t) { t.Mode(t.File(), 0444); },
         [](StoreAccessTest& t) { t.Mode(t.File(), 0644); }, true, 404, false},
        {"ReadOnlyFileWithItsLastCommitsInTheWal", true, false,
         [](StoreAccessTest& t) {
             t.KillAfterOneMoreHeart();
             t.Mode(t.File(), 0444);
         },
         [](StoreAccessTest& t) { t.Mode(t.File(), 0644); }, true, 405, false},
        {"ReadOnlyDataFolder", true, false, [](StoreAccessTest& t) { t.Mode(t.Save(), 0555); },
         [](StoreAccessTest& t) { t.Mode(t.Save(), 0755); }, true, 404, false},
        {"AnotherProgramHoldsTheWriteLock", false, false,
         [](StoreAccessTest& t) {
             t.HoldLock("UPDATE kv SET ival = 405 WHERE key = 'HeartsCollect'; BEGIN IMMEDIATE;");
         },
         [](StoreAccessTest& t) { t.ReleaseLock(); }, true, 405, false},
        {"AnotherProgramHoldsAnExclusiveLock", false, false,
         [](StoreAccessTest& t) {
             t.HoldLock("PRAGMA locking_mode = EXCLUSIVE; UPDATE kv SET ival = 405 WHERE key = 'HeartsCollect';"
                        "BEGIN EXCLUSIVE;");
         },
         [](StoreAccessTest& t) { t.ReleaseLock(); }, true, 405, false},
        {"DamagedFileInAReadOnlyDataFolder", true, false,
         [](StoreAccessTest& t) {
             fs::resize_file(t.File(), 12288);
             t.Mode(t.Save(), 0555);
         },
         [](StoreAccessTest& t) { t.Mode(t.Save(), 0755); }, true, 404, true},
        {"DamagedReadOnlyFile", true, false,
         [](StoreAccessTest& t) {
             fs::resize_file(t.File(), 12288);
             t.Mode(t.File(), 0444);
         },
         [](StoreAccessTest& t) { t.Mode(t.File(), 0644); }, true, 404, true},
    };
    return cases;
}

// A file that cannot be opened or written is not damaged: it stays exactly as it is, never
// renamed, even when it is damaged too; what can be read is shown; the log says so once and the
// grown-up gets one notice; and once the owner puts it right, the progress is all there.
TEST_P(StoreAccessTest, CannotOpenIsNotDamage) {
    const AccessCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) {
        GTEST_SKIP() << "giving the store to another user needs root; the unreadable case runs as ModeZero";
    }
    if (c.asPlayer && !CanBecomePlayer()) {
        GTEST_SKIP() << kCannotBecomePlayer;
    }
    MakeThirtyFiveOrderStore(file_);
    Own(Save(), PlayerUid(), PlayerGid());
    Own(File(), PlayerUid(), PlayerGid());
    c.block(*this);
    const auto before = FolderContents(Save());

    const PlayerView view = RunAsPlayer(c.asPlayer, [this](PlayerView& seen, std::vector<std::string>& lines) {
        ProgressStore store;
        store.SetLogger([&lines](const std::string& line) { lines.push_back(line); });
        const auto report = store.Open(file_);
        seen.ok = report.ok;
        seen.readOnly = report.readOnly;
        seen.recovered = report.recovered;
        seen.notice = !report.notice.empty();
        seen.cakeNum = store.HasKey("CakeNum") ? store.GetInt("CakeNum") : -1;
        seen.hearts = store.HasKey("HeartsCollect") ? store.GetInt("HeartsCollect") : -1;
        store.AddInt("HeartsCollect", 1);
        seen.savedAtOnce = store.CommitNow();
        seen.logLines = static_cast<int>(lines.size());
    });
    ASSERT_TRUE(view.ran) << "the child could not become the player";
    EXPECT_FALSE(view.ok);
    EXPECT_EQ(view.readOnly, c.readable);
    EXPECT_FALSE(view.recovered);
    EXPECT_TRUE(view.notice);
    EXPECT_EQ(view.cakeNum, c.readable ? 35 : -1);
    EXPECT_EQ(view.hearts, c.readable ? c.hearts : -1);
    EXPECT_FALSE(view.savedAtOnce);
    EXPECT_EQ(view.logLines, 1) << view.log;
    EXPECT_TRUE(FolderContents(Save()) == before) << "the file must stay exactly as it is, and nothing be added";
    EXPECT_TRUE(ScratchLeftovers().empty());

    c.unblock(*this);
    auto store = MakeStore();
    const auto report = store->Open(file_);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_EQ(report.recovered, c.damaged);
    EXPECT_EQ(store->GetInt("CakeNum"), 35);
    EXPECT_EQ(store->GetInt("HeartsCollect"), c.hearts);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreAccessTest, ::testing::ValuesIn(AccessCases()),
                         [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.name); });

TEST_F(ProgressStoreTest, ChangesAreSavedWhenWritingWorksAgainWithoutHidingTheFilesProgress) {
    if (!CanBecomePlayer()) {
        GTEST_SKIP() << kCannotBecomePlayer;
    }
    using Play = std::function<void(ProgressStore&)>;
    struct Case {
        const char* name;
        bool thirtyFive;  // the file holds 35 orders; else 2 orders and 7 hearts
        mode_t blocked;
        Play play;        // what this run does while the file is out of reach
        int32_t orders;   // what the file holds in the end
        int32_t hearts;
        bool folder = false;  // the mode is the data folder's, not the file's
    };
    // One order as the game plays it: the order counter steps and the order's hearts are paid.
    const Play oneOrder = [](ProgressStore& s) {
        s.AddInt("CakeNum", 1);
        s.SetInt("CakeHeart0", 3);
        s.AddInt("HeartsCollect", 12);
    };
    const std::vector<Case> cases = {
        {"a read-only file made writable: this run's changes land", true, 0444,
         [](ProgressStore& s) { s.AddInt("HeartsCollect", 5); }, 35, 409},
        {"an unreadable file with more progress: it is kept", true, 0000,
         [](ProgressStore& s) {
             s.SetInt("CakeNum", 1);
             s.AddInt("HeartsCollect", 3);
         },
         35, 404},
        {"an unreadable file with less progress than this run: this run's is kept", false, 0000,
         [](ProgressStore& s) {
             s.SetInt("CakeNum", 3);
             s.AddInt("HeartsCollect", 20);
         },
         3, 20},
        // The player may not even look into the folder: whether the file is there is unknown, so
        // this run is as blind as with an unreadable file, and the file's progress wins.
        {"an unreadable data folder with two orders: they are kept", false, 0000, oneOrder, 2, 7, true},
        {"an unreadable data folder with 35 orders: they are kept", true, 0000, oneOrder, 35, 404, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "save");
        if (c.thirtyFive) {
            MakeThirtyFiveOrderStore(file_);
        } else {
            ProgressStore store;
            ASSERT_TRUE(store.Open(file_).ok);
            store.SetInt("CakeNum", 2);
            store.SetInt("HeartsCollect", 7);
        }
        ASSERT_EQ(chown(file_.parent_path().c_str(), PlayerUid(), PlayerGid()), 0);
        ASSERT_EQ(chown(file_.c_str(), PlayerUid(), PlayerGid()), 0);
        const fs::path blocked = c.folder ? file_.parent_path() : file_;
        ASSERT_EQ(chmod(blocked.c_str(), c.blocked), 0);

        const PlayerView view = RunAsPlayer(true, [&](PlayerView& seen, std::vector<std::string>& lines) {
            ProgressStore store;
            store.SetLogger([&lines](const std::string& line) { lines.push_back(line); });
            store.SetProgressKey("CakeNum");
            seen.readOnly = store.Open(file_).readOnly;
            c.play(store);
            store.SetInt("SoundPref", 1);  // a key the file does not have: kept in every case
            // Frame commits; the player puts the file right after the first.
            int commits = 0;
            bool saved = false;
            while (!saved && commits < 10 * ProgressStore::kRetryEveryCommits) {
                saved = store.Commit();
                if (++commits == 1 && chmod(blocked.c_str(), c.folder ? 0755 : 0644) != 0) {
                    return;
                }
            }
            seen.commitsUntilSaved = saved ? commits : 0;
            seen.cakeNum = store.GetInt("CakeNum");
            seen.hearts = store.GetInt("HeartsCollect");
        });
        ASSERT_TRUE(view.ran);
        EXPECT_EQ(view.readOnly, c.blocked != 0);
        EXPECT_EQ(view.commitsUntilSaved, ProgressStore::kRetryEveryCommits) << view.log;
        EXPECT_EQ(view.cakeNum, c.orders);
        EXPECT_EQ(view.hearts, c.hearts);
        EXPECT_NE(std::string(view.log).find("works again"), std::string::npos) << view.log;
        if (c.blocked == 0000) {
            // The log says what happened, and names the file when it can be read again.
            EXPECT_EQ(std::string(view.log).find("its values were read"), std::string::npos) << view.log;
            EXPECT_NE(std::string(view.log).find("cannot be read either"), std::string::npos) << view.log;
            EXPECT_NE(std::string(view.log).find("ProgressStore: \"" + file_.string() + "\" can be read again"),
                      std::string::npos)
                << view.log;
        }
        EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'CakeNum'"),
                  std::vector<std::string>{std::to_string(c.orders)});
        EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'HeartsCollect'"),
                  std::vector<std::string>{std::to_string(c.hearts)});
        EXPECT_EQ(RawQuery(file_, "SELECT ival FROM kv WHERE key = 'SoundPref'"), std::vector<std::string>{"1"});
        EXPECT_FALSE(fs::exists(Aside(1)));
    }
}

}  // namespace
}  // namespace cs::testing
