// Shared set-up for engine tests: an engine on a temporary content folder, frames of 1/60 s, and
// writing small scene files on the fly.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "platform/engine/Engine.h"

namespace cs::testing {

inline std::filesystem::path FixtureContent() { return std::filesystem::path(CAKESHOP_TEST_FIXTURES) / "content"; }

inline std::filesystem::path MakeTempDir(const std::string& tag) {
    auto base = std::filesystem::temp_directory_path() /
                ("cakeshop-" + tag + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 std::to_string(reinterpret_cast<uintptr_t>(&tag) & 0xffffff));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    return base;
}

class EngineTest : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine;
    GameKeys gameKeys;  // the game's keys the next StartEngine hands over (none: as the bare platform)

    void StartEngine(std::filesystem::path content = FixtureContent(), std::filesystem::path data = {}) {
        engine.reset();
        EngineConfig config;
        config.contentDir = std::move(content);
        config.dataDir = std::move(data);
        config.headless = true;
        config.clock = std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 0});
        config.gameKeys = gameKeys;
        engine = std::make_unique<Engine>(config);
    }
    void SetUp() override { StartEngine(); }
    void TearDown() override { engine.reset(); }
    void Frames(int n, FrameInput input = {}) {
        for (int i = 0; i < n; ++i) engine->Frame(input, 1.0f / 60.0f);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
};

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A file's bytes as they are ("" when it cannot be read).
inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether a program of that name is in one of the PATH's folders (the window tests need Xvfb).
inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::error_code ec;
        if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / program, ec)) return true;
    }
    return false;
}

}  // namespace cs::testing
