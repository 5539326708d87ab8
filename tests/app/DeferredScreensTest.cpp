// The game's scenes defer objects (the decoration screens) that a load never shows: what such an
// object holds is only checked as it is built, so here every deferred object of every game scene
// is built once, and each must build whole, with no load error.
#include <gtest/gtest.h>

#include <functional>

#include "../platform/EngineTestSupport.h"

namespace cs {
namespace {

class GameScenes : public testing::EngineTest {};

TEST_F(GameScenes, EveryDeferredObjectBuilds) {
    StartEngine(CAKESHOP_SOURCE_CONTENT);
    int deferred = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CAKESHOP_SOURCE_CONTENT) / "scenes")) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() != ".json" || name == "build") continue;
        ASSERT_TRUE(engine->LoadScene(name)) << engine->lastLoadError;
        Frames(1);
        std::vector<Node*> shells;
        std::function<void(Node*)> collect = [&](Node* n) {
            if (n->HasDeferredContent()) shells.push_back(n);
            for (const auto& c : n->Children()) collect(c.get());
        };
        for (const auto& root : engine->ActiveScene()->Roots()) collect(root.get());
        for (Node* shell : shells) {
            SCOPED_TRACE(name + ": " + shell->Path());
            engine->lastLoadError.clear();
            engine->BuildDeferredContent(shell);
            EXPECT_EQ(engine->lastLoadError, "");
            EXPECT_FALSE(shell->HasDeferredContent());
            EXPECT_FALSE(shell->Components().empty());
            EXPECT_GT(shell->ChildCount(), 0u);
            ++deferred;
        }
    }
    // The game scene's 31 authored screens and the random cake's two.
    EXPECT_EQ(deferred, 33);
}

}  // namespace
}  // namespace cs
