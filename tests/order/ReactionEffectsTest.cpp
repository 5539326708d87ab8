// The reaction effects and the small random pickers of the order loop: the emoji pacing (one a
// second however often it is asked for), the sad faces, the self-removing coin and puff, the hint
// marker that hides itself each time it is shown, MixerRand and RandOven. Runs the real scene
// loader on a small scene with templates copied at run time, as the game scene does.
#include <gtest/gtest.h>

#include "../platform/EngineTestSupport.h"
#include "order/EmojiObj.h"
#include "order/MixerRand.h"
#include "order/RandOven.h"

namespace cs {
namespace {

using testing::WriteFile;

// Plays the order loop's small effects in a scene written to a temporary folder, so their timing
// can be checked frame by frame. SetUp builds the content, loads the scene and keeps the emoji
// area and its EmojiObj for the tests. The emoji tests call that component directly, while the
// others switch nodes on and off, since being enabled is what starts those components. Random
// picks are checked by repetition and by limits that hold whichever way they fall.
class OrderReactionEffects : public testing::EngineTest {
protected:
    void SetUp() override {
        // The fixture is copied first, so the files added below never touch the shared test
        // content.
        const std::filesystem::path content = testing::MakeTempDir("reactions");
        std::filesystem::copy(testing::FixtureContent(), content, std::filesystem::copy_options::recursive);
        // Both template roots have names starting with "Emoji", which is how LiveEmojis tells the
        // copies from the sad faces.
        WriteFile(content / "templates" / "emoji_ball.json",
                  R"({"root": {"name": "EmojiBall", "rect": {"size": [100, 100]},
                      "components": [{"type": "Image", "sprite": "ball"}, {"type": "EmojiDest"}]}})");
        WriteFile(content / "templates" / "emoji_box.json",
                  R"({"root": {"name": "EmojiBox", "rect": {"size": [100, 100]},
                      "components": [{"type": "Image", "sprite": "box"}, {"type": "EmojiDest"}]}})");
        // Coin, Puff and Hand begin inactive, so their clocks start only when a test shows them.
        // The sad faces begin with zero alpha, and the oven picture with "box", a sprite that
        // RandOven does not list.
        WriteFile(content / "scenes" / "Reactions.json", R"({"nodes": [
          {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
            {"name": "Emojis", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
             "components": [{"type": "EmojiObj", "Emojis": ["template:emoji_ball", "template:emoji_box"],
                             "SadFaces": ["Canvas/Emojis/Sad0", "Canvas/Emojis/Sad1"]}],
             "children": [
               {"name": "Sad0", "rect": {"size": [50, 50]}, "components": [{"type": "Image", "sprite": "ball", "color": "#ffffff00"}]},
               {"name": "Sad1", "rect": {"size": [50, 50]}, "components": [{"type": "Image", "sprite": "ball", "color": "#ffffff00"}]}]},
            {"name": "Coin", "active": false, "rect": {"size": [50, 50]}, "components": [{"type": "Image", "sprite": "ball"}, {"type": "coinDest"}]},
            {"name": "Puff", "active": false, "rect": {"size": [50, 50]}, "components": [{"type": "Image", "sprite": "ball"}, {"type": "ParDest"}]},
            {"name": "Hand", "active": false, "rect": {"size": [50, 50]}, "components": [{"type": "Image", "sprite": "ball"}, {"type": "indiOff"}]},
            {"name": "Mixers", "components": [{"type": "MixerRand", "AllMixers": ["Canvas/M0", "Canvas/M1", "Canvas/M2"]}]},
            {"name": "M0", "active": false}, {"name": "M1", "active": false}, {"name": "M2", "active": false},
            {"name": "OvenPicture", "rect": {"size": [50, 50]}, "components": [{"type": "Image", "sprite": "box"},
              {"type": "RandOven", "OvenSP": ["ball", "button"], "OvenObj": "Canvas/OvenPicture"}]}
          ]}]})");
        StartEngine(content);
        ASSERT_TRUE(engine->LoadScene("Reactions")) << engine->lastLoadError;
        Frames(1);
        area = engine->ActiveScene()->FindPath("Canvas/Emojis");
        emojis = area->Get<EmojiObj>();
    }

    // Also reaches inactive nodes, which the tests need in order to switch them on.
    Node* Find(const char* path) { return engine->ActiveScene()->FindPath(path); }

    // Emoji copies alive under the area (the two sad faces are its first children).
    size_t LiveEmojis() const {
        // rfind with position 0 can match only at the start of the name, so this is a prefix test.
        size_t n = 0;
        for (const auto& child : area->Children())
            if (child->name.rfind("Emoji", 0) == 0) ++n;
        return n;
    }

    Node* area = nullptr;
    EmojiObj* emojis = nullptr;
};

TEST_F(OrderReactionEffects, AskingEveryFrameShowsOneEmojiASecond) {
    ASSERT_EQ(EmojiObj::instance, emojis);
    EXPECT_TRUE(emojis->WaitTime);
    int created = 0;
    const Node* last = nullptr;
    size_t mostAlive = 0;
    for (int frame = 0; frame < 210; ++frame) {  // 3.5 s
        emojis->Emojis_Work();
        // A changed pointer marks a new copy. The previous emoji is still alive when the next one
        // is made, so the two cannot share an address.
        if (emojis->oo != last) {
            ++created;
            last = emojis->oo;
            EXPECT_EQ(last->Parent(), area);
            EXPECT_FLOAT_EQ(last->AnchoredPosition().x, -222.0f);
            EXPECT_FLOAT_EQ(last->AnchoredPosition().y, 404.0f);
        }
        Frames(1);
        mostAlive = std::max(mostAlive, LiveEmojis());
    }
    // The 210 frames stop at 3.5 s, short of a fifth emoji at 4 s.
    EXPECT_EQ(created, 4);  // at 0, 1, 2 and 3 s
    EXPECT_EQ(mostAlive, 2u);  // a new one appears while the last one shrinks away
}

TEST_F(OrderReactionEffects, AnEmojiGrowsThenShrinksAndIsRemoved) {
    emojis->Emojis_Work();
    Node* emoji = emojis->oo;
    ASSERT_NE(emoji, nullptr);
    EXPECT_FALSE(emojis->WaitTime);
    EXPECT_FLOAT_EQ(emoji->LocalScale().x, 0.5f);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(emoji->LocalScale().x, 0.9f);
    // Growth leaves z at its starting 0.5; only the flat size changes.
    EXPECT_FLOAT_EQ(emoji->LocalScale().z, 0.5f);
    // Now at 1.05 s: the one-second wait has just ended, and the emoji is already shrinking but
    // not yet removed.
    Seconds(0.55f);
    EXPECT_TRUE(emojis->WaitTime);
    EXPECT_LT(emoji->LocalScale().x, 0.9f);
    Seconds(0.25f);
    EXPECT_TRUE(emoji->IsDestroyed());
}

TEST_F(OrderReactionEffects, SadFacesFadeInOneAtATimeAndStay) {
    auto alpha = [&](const char* path) { return Find(path)->Get<Image>()->Alpha(); };
    emojis->SadEmojis_Work();
    Seconds(0.4f);
    // Which face comes first is not fixed, so the sum is checked: one face at full alpha and the
    // other still at 0.
    EXPECT_FLOAT_EQ(alpha("Canvas/Emojis/Sad0") + alpha("Canvas/Emojis/Sad1"), 1.0f);
    // Asking repeatedly gives the other face its turn as well. The long wait afterwards shows that
    // neither fades out again.
    for (int i = 0; i < 20; ++i) emojis->SadEmojis_Work();
    Seconds(5.0f);
    EXPECT_FLOAT_EQ(alpha("Canvas/Emojis/Sad0"), 1.0f);
    EXPECT_FLOAT_EQ(alpha("Canvas/Emojis/Sad1"), 1.0f);
}

// One row for each effect that ends itself after being shown.
struct SelfRemoverCase {
    const char* path = "";
    float seconds = 0.0f;   // when it goes
    bool destroys = false;  // destroyed, or only hidden
};

void PrintTo(const SelfRemoverCase& c, std::ostream* os) { *os << c.path; }

class OrderSelfRemovers : public OrderReactionEffects, public ::testing::WithParamInterface<SelfRemoverCase> {};

TEST_P(OrderSelfRemovers, GoAtTheirTimeEachTimeTheyAreShown) {
    const SelfRemoverCase& c = GetParam();
    Node* n = Find(c.path);
    // A destroyed node cannot be shown again, so it gets one pass. A hidden one gets two, which
    // proves that its timer starts afresh at each showing.
    for (int showing = 0; showing < (c.destroys ? 1 : 2); ++showing) {
        n->SetActive(true);
        // The node is checked 0.05 s before its time and 0.05 s after it: the coin must be there
        // at 1.35 s and gone at 1.45 s.
        Seconds(c.seconds - 0.05f);
        EXPECT_FALSE(n->IsDestroyed());
        EXPECT_TRUE(n->ActiveSelf());
        Seconds(0.1f);
        if (c.destroys) EXPECT_TRUE(n->IsDestroyed());
        else EXPECT_FALSE(n->ActiveSelf());
    }
}

// Adding 7 to the path skips "Canvas/", as a test name may not contain a slash; "Canvas/Coin"
// becomes "Coin".
INSTANTIATE_TEST_SUITE_P(Effects, OrderSelfRemovers,
                         ::testing::Values(SelfRemoverCase{"Canvas/Coin", 1.4f, true}, SelfRemoverCase{"Canvas/Puff", 0.7f, true},
                                           SelfRemoverCase{"Canvas/Hand", 1.6f, false}),
                         [](const ::testing::TestParamInfo<SelfRemoverCase>& info) { return std::string(info.param.path + 7); });

TEST_F(OrderReactionEffects, APuffGrowsAndFadesBeforeItGoes) {
    Node* puff = Find("Canvas/Puff");
    puff->SetActive(true);
    Seconds(0.3f);
    EXPECT_GT(puff->LocalScale().x, 1.2f);
    EXPECT_FLOAT_EQ(puff->Get<Image>()->Alpha(), 1.0f);  // the fade waits 0.4 s
    // At 0.45 s in all, growth has reached its final 1.5.
    Seconds(0.15f);
    EXPECT_FLOAT_EQ(puff->LocalScale().x, 1.5f);
    // At 0.55 s the fade has run for about 0.15 s, and the puff is still there, since it goes at
    // 0.7 s.
    Seconds(0.1f);
    EXPECT_LT(puff->Get<Image>()->Alpha(), 0.9f);
}

TEST_F(OrderReactionEffects, MixerRandShowsOneMoreMixerAtEachEnable) {
    Node* mixers = Find("Canvas/Mixers");
    auto shown = [&] {
        int n = 0;
        for (const char* p : {"Canvas/M0", "Canvas/M1", "Canvas/M2"}) n += Find(p)->ActiveSelf() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shown(), 1);  // enabled with the scene
    int most = 1;
    for (int i = 0; i < 30; ++i) {
        const int before = shown();
        // Switching off and on again is what counts as a new enable.
        mixers->SetActive(false);
        mixers->SetActive(true);
        EXPECT_GE(shown(), before);  // earlier ones stay
        // A pick may land on a mixer that is already shown, so an enable adds one or none.
        EXPECT_LE(shown(), before + 1);
        // The count never falls, so the latest value is also the highest.
        most = shown();
    }
    EXPECT_EQ(most, 3);
}

TEST_F(OrderReactionEffects, RandOvenPicksFromItsSpritesOnly) {
    Node* picture = Find("Canvas/OvenPicture");
    std::set<std::string> seen;
    for (int i = 0; i < 30; ++i) {
        picture->SetActive(false);
        picture->SetActive(true);
        seen.insert(picture->Get<Image>()->sprite.Name());
    }
    // Equality checks both directions: each listed sprite turned up, and the picture's initial
    // "box" was replaced at every enable.
    EXPECT_EQ(seen, (std::set<std::string>{"ball", "button"}));
}

}  // namespace
}  // namespace cs
