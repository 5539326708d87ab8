// The grown-up hears when saving stops working in the middle of play, not only at the start: the
// data folder is on a small disk (tests/support/QuotaVfs.h) that fills while the engine runs. The
// notice shows once per time saving stops, and the progress is saved once space comes back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/platform/EngineTestSupport.h"
#include "platform/engine/ScreenNotice.h"
#include "platform/store/ProgressStore.h"
#include "tests/support/QuotaVfs.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

int Notices(Engine& engine) {
    int shown = 0;
    for (const ServiceEntry& toast : engine.GetServices().All(Channel::Toasts))
        shown += toast.text.find("can't save right now") != std::string::npos ? 1 : 0;
    return shown;
}

TEST(StoreFullDiskTest, SavingThatStopsDuringPlayShowsTheNoticeAndResumesWhenSpaceReturns) {
    const fs::path data = testing::MakeTempDir("store-full-disk");
    testing::QuotaDisk disk(data, 256 * 1024);
    EngineConfig config;
    config.contentDir = testing::FixtureContent();
    config.dataDir = data;
    config.headless = true;
    config.clock = std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 0});
    auto engine = std::make_unique<Engine>(config);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            engine->Store().AddInt("HeartsCollect", 1);
            engine->Frame({}, 1.0f / 60.0f);
        }
    };
    frames(30);
    ASSERT_EQ(Notices(*engine), 0);
    ASSERT_FALSE(engine->Store().HasPendingChanges());

    const fs::path other = data / "screenshot.png";
    for (int episode = 1; episode <= 2; ++episode) {
        SCOPED_TRACE("episode " + std::to_string(episode));
        std::ofstream(other, std::ios::binary) << std::string(256 * 1024 - testing::QuotaDisk::Used() + 64 * 1024, 'p');
        frames(3 * ProgressStore::kRetryEveryCommits);
        EXPECT_EQ(Notices(*engine), episode) << "one notice each time saving stops";
        EXPECT_TRUE(engine->Store().HasPendingChanges());
        fs::remove(other);
        frames(ProgressStore::kRetryEveryCommits + 1);
        EXPECT_FALSE(engine->Store().HasPendingChanges());
        EXPECT_EQ(Notices(*engine), episode);
    }
    const int32_t hearts = engine->Store().GetInt("HeartsCollect");
    engine.reset();
    ProgressStore reopened;
    reopened.SetLogger([](const std::string&) {});
    ASSERT_TRUE(reopened.Open(data / "progress.db").ok);
    EXPECT_EQ(reopened.GetInt("HeartsCollect"), hearts);
    fs::remove_all(data);
}

}  // namespace
}  // namespace cs
