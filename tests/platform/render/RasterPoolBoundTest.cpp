// The raster workers' bound on finished pictures: while the pictures handed back and not yet
// released reach it, no worker starts another, so a screen's worth of art never waits whole
// beside its textures; each release lets the next start, and every job is answered in the end.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/detail/RasterPool.h"

namespace cs::testing {
namespace {

using renderdetail::RasterPool;

const std::string kSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
    "<rect x=\"1\" y=\"1\" width=\"8\" height=\"8\" fill=\"#FF8FB1\"/></svg>";

// Takes answers until `want` have come or two seconds pass.
std::vector<RasterPool::Done> TakeAtLeast(RasterPool& pool, size_t want) {
    std::vector<RasterPool::Done> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
        pool.WaitForAnswer(std::chrono::milliseconds(50));
        for (RasterPool::Done& d : pool.TakeDone()) got.push_back(std::move(d));
    }
    return got;
}

TEST(RasterPoolBoundTest, FinishedPicturesNotReleasedHoldTheWorkersBack) {
    constexpr int kSide = 256;  // 256 KiB a picture
    constexpr size_t kPicture = static_cast<size_t>(kSide) * kSide * 4;
    constexpr int kJobs = 10;
    constexpr int kThreads = 2;
    RasterPool pool(kThreads);
    pool.BoundWaiting(2 * kPicture);
    auto bytes = std::make_shared<const std::string>(kSquare);
    for (int i = 1; i <= kJobs; ++i) pool.Submit(static_cast<uint64_t>(i), bytes, kSide, kSide);
    // Without a release, the workers stop once two pictures wait (a third and fourth may have
    // been started before the second was done).
    std::vector<RasterPool::Done> taken = TakeAtLeast(pool, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (RasterPool::Done& d : pool.TakeDone()) taken.push_back(std::move(d));
    EXPECT_GE(taken.size(), 2u);
    EXPECT_LE(taken.size(), static_cast<size_t>(2 + kThreads));
    EXPECT_TRUE(pool.Stalled());
    EXPECT_EQ(pool.WaitingBytes(), taken.size() * kPicture);
    // Each release lets the rest go on; every job is answered once.
    std::vector<bool> answered(kJobs + 1, false);
    size_t releasedAll = 0;
    for (int round = 0; round < kJobs && releasedAll < static_cast<size_t>(kJobs); ++round) {
        for (RasterPool::Done& d : taken) {
            ASSERT_NE(d.surface, nullptr) << d.error;
            EXPECT_FALSE(answered[d.id]) << "job " << d.id << " answered twice";
            answered[d.id] = true;
            pool.Released(RasterPool::BytesOf(d.surface));
            SDL_FreeSurface(d.surface);
            ++releasedAll;
        }
        taken = releasedAll < static_cast<size_t>(kJobs) ? TakeAtLeast(pool, 1) : std::vector<RasterPool::Done>{};
    }
    EXPECT_EQ(releasedAll, static_cast<size_t>(kJobs));
    EXPECT_FALSE(pool.Stalled());
    EXPECT_EQ(pool.WaitingBytes(), 0u);
}

}  // namespace
}  // namespace cs::testing
