// The share's names: the moment's stamp without leading zeros, and the share sheet's free name in
// the pictures folder that never replaces a picture already copied there. The shared picture
// leaves out the hints (objects tagged "Hint", whatever is under them) and nothing else, and the
// screen keeps showing them.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/device/ShareSheet.h"
#include "platform/render/Capture.h"
#include "promo/GeneralScript.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs::testing {
namespace {

TEST(ShareStampTest, EachFieldWithoutLeadingZeros) {
    struct Case {
        const char* iso;
        const char* stamp;
    };
    const Case cases[] = {
        {"2025-12-31T23:59:59", "20251231_235959"},
        {"2026-01-01T00:00:00", "202611_000"},
        {"2026-03-07T09:05:03", "202637_953"},
        {"2026-11-01T10:00:00+02:00", "2026111_1000"},  // local time, as the player's clock shows it
        {"2026-01-11T10:00:00", "2026111_1000"},        // the same name for another day
    };
    for (const Case& c : cases) {
        const std::optional<WallInstant> moment = ParseIsoLocal(c.iso);
        ASSERT_TRUE(moment) << c.iso;
        EXPECT_EQ(ShareStamp(*moment), c.stamp) << c.iso;
    }
}

TEST(ShareSheetTest, AFreeNameNeverReplacesAPictureAlreadyThere) {
    const std::filesystem::path folder = MakeTempDir("share-names");
    EXPECT_EQ(ShareSheet::FreeName(folder, "TempImages2026111_1000.png"), folder / "TempImages2026111_1000.png");
    WriteFile(folder / "TempImages2026111_1000.png", "first");
    EXPECT_EQ(ShareSheet::FreeName(folder, "TempImages2026111_1000.png"), folder / "TempImages2026111_1000 (2).png");
    WriteFile(folder / "TempImages2026111_1000 (2).png", "second");
    EXPECT_EQ(ShareSheet::FreeName(folder, "TempImages2026111_1000.png"), folder / "TempImages2026111_1000 (3).png");
    std::filesystem::remove_all(folder);
}

class SharedPicture : public EngineTest {
protected:
    Node* Square(const char* name, Vec2 at, uint32_t rgb, Node* parent = nullptr) {
        Node* n = engine->CreateNode(name, parent);
        n->SetLocalPosition({at.x, at.y, 0.0f});
        n->SetLocalScale({1.5f, 1.5f, 1.0f});
        auto* sr = n->Add<SpriteRenderer>();
        sr->sprite.asset = engine->GetAssets().FindSprite("draw_square");
        sr->color = {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1.0f};
        sr->order = 5;
        return n;
    }
    RgbaImage Render() {
        OffscreenScreen screen(engine->ScreenWidth(), engine->ScreenHeight());
        RgbaImage img;
        EXPECT_TRUE(screen.Render(*engine, img)) << screen.Error();
        return img;
    }
};

TEST_F(SharedPicture, LeavesOutEveryHintThatShowsAndTheScreenKeepsThem) {
    engine->SetScreenSize(270, 480);
    ASSERT_TRUE(engine->LoadScene("Drawing")) << engine->lastLoadError;
    Frames(2);
    for (const char* root : {"World", "Canvas", "Overlay"})
        if (Node* n = engine->ActiveScene()->FindPath(root)) n->SetActive(false);
    Node* sharer = engine->CreateNode("Sharer");
    auto* share = sharer->Add<GeneralScript>();
    Square("Cake", {-0.6f, 0.0f}, 0xF2545B);
    Node* hand = Square("Hand", {0.6f, 0.0f}, 0x6EC6F5);
    hand->tag = "Hint";
    Square("Finger", {0.0f, 0.6f}, 0x2F86B8, hand);  // under the hint: the hint's own
    Node* ghost = Square("Ghost", {0.0f, -0.9f}, 0xB78CF0);
    ghost->tag = "Hint";
    ghost->SetActive(false);  // a hint that does not show stays as it is
    Frames(1);
    ASSERT_NE(share->node, nullptr);

    hand->SetActive(false);
    const RgbaImage withoutHints = Render();
    hand->SetActive(true);
    const RgbaImage onScreen = Render();
    ASSERT_NE(onScreen.pixels, withoutHints.pixels) << "the hand shows on the screen";

    share->TakeScreenShot(nullptr, nullptr);
    Frames(3);
    ASSERT_FALSE(share->textureToSave.Empty());
    EXPECT_EQ(share->textureToSave.pixels, withoutHints.pixels) << "the picture is the cake without the hand";
    EXPECT_TRUE(hand->Get<SpriteRenderer>()->Enabled());
    EXPECT_TRUE(hand->Child(0)->Get<SpriteRenderer>()->Enabled());
    EXPECT_FALSE(ghost->ActiveSelf());
    EXPECT_EQ(Render().pixels, onScreen.pixels) << "the child still sees the hand";
}

class ShareTempPictureTest : public EngineTest {};

// The picture written for a share is only the way into the pictures folder: once copied it goes,
// and pictures earlier runs left behind go at the next start, nothing else in the data folder.
TEST_F(ShareTempPictureTest, ThePictureInTheDataFolderGoesOnceCopiedAndLeftoversAtTheNextStart) {
    const std::filesystem::path data = MakeTempDir("share-temp");
    const std::filesystem::path marrowgate = data / "Marrowgate";
    WriteFile(marrowgate / "TempImages2025111_1000.png", "left by a run that stopped mid-share");
    WriteFile(marrowgate / "TempImages202611_000 (2).png", "another");
    WriteFile(marrowgate / "Keep.png", "not ours to delete");
    WriteFile(marrowgate / "TempImages.txt", "not a picture");
    WriteFile(data / "TempImages1.png", "outside the share folder");
    StartEngine(FixtureContent(), data);
    auto* sharer = engine->CreateNode("Sharer")->Add<GeneralScript>();
    Frames(1);
    EXPECT_FALSE(std::filesystem::exists(marrowgate / "TempImages2025111_1000.png"));
    EXPECT_FALSE(std::filesystem::exists(marrowgate / "TempImages202611_000 (2).png"));
    EXPECT_TRUE(std::filesystem::exists(marrowgate / "Keep.png"));
    EXPECT_TRUE(std::filesystem::exists(marrowgate / "TempImages.txt"));
    EXPECT_TRUE(std::filesystem::exists(data / "TempImages1.png"));

    RgbaImage picture;
    picture.width = picture.height = 8;
    picture.pixels.assign(8 * 8 * 4, 200);
    sharer->SaveImageForSharing(picture, "Marrowgate", "TempImages202615_900");
    EXPECT_TRUE(std::filesystem::exists(data / "Pictures" / "Cake Shop" / "TempImages202615_900.png")) << "the copy stays";
    EXPECT_FALSE(std::filesystem::exists(marrowgate / "TempImages202615_900.png")) << "the way there goes";
    engine.reset();
    std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace cs::testing
