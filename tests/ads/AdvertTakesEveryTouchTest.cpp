// A full-screen advert takes every touch, drag and hold. Played in the game from the start-up
// scene with the house network's adverts, each full-screen kind over the first decoration screen,
// each brought up by the game's own flow: the interstitial of the oven's placement as the cake
// comes out, the rewarded video of the foil badge, the app-open advert of a return to the app.
// With the advert up, the child drags the cream brush over every coverage point of the cake (what
// paints the whole cream without an advert): the whole store (hearts, progress), the brush, the
// fill bar, the painted points, the cake's masks and points, and the step must be exactly as before, the advert still
// up. Once it is closed, the same drag paints the cream and pays its stars, so the drag is one that
// would have changed all of it. Holds too: the oven's fire button pressed under an app-open advert
// heats nothing, and a finger already holding it when the advert comes up is let go (the oven
// hears the release and never burns the cake, however long the finger stays).
//
// Depends on the game binary (CAKESHOP_BINARY), tests/support/DriverPipe.h and CheckedAsk.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/CheckedAsk.h"
#include "../support/DriverPipe.h"

namespace cs::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The advert pacing is lifted: these tests bring each advert up on purpose.
const std::vector<std::string> kToTheGame = {"ads cap off", "wait 4.4", "tap #Accept", "wait 4.2", "expect scene == Loading",
                                             "wait 5.6", "tap #TapArea", "wait 0.1", "expect scene == Cake1",
                                             "set HeartsCollect int 44", "wait 2.2", "tap OvenObj.CakeMold", "wait 1.6"};
const std::vector<std::string> kBake = {"hold OvenObj.FireBtn 1.0", "wait 2.4", "hold OvenObj.FireBtn 0.1", "wait 2.4",
                                        "hold OvenObj.FireBtn 0.1", "wait 6.4", "expect logs contains Complete", "wait 0.7"};
const std::vector<std::string> kPaintTheCream = {"press Cake1Obj.DraggableObs[0]/CreamCol", "visit Cake1Obj.CreamMaksCols 0.25",
                                                 "wait 0.3", "release", "wait 0.5"};
const char* kAdvert = "/DontDestroyOnLoad/HouseAds/Fullscreen";

class Game {
public:
    explicit Game(const std::vector<std::string>& world)
        : dir_(fs::temp_directory_path() / ("cakeshop-advert-touch-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        pipe_ = std::make_unique<DriverPipe>(std::vector<std::string>{"--headless", "--script", "-", "--scene", "SampleScene",
                                                                      "--data-dir", (dir_ / "save").string(), "--seed", "1"},
                                             dir_ / "stderr.txt");
        Play(world);
    }
    ~Game() {
        pipe_.reset();
        fs::remove_all(dir_);
    }
    Json Ask(const std::string& command) { return AskChecked(*pipe_, command); }
    void Play(const std::vector<std::string>& commands) {
        for (const std::string& c : commands) Ask(c);
    }
    bool AdvertUp() {
        for (const Json& e : Ask("pressables").value("pressables", Json::array()))
            if (e.value("ref", "") == std::string(kAdvert)) return true;
        return false;
    }
    Json Node(const std::string& ref, std::initializer_list<const char*> keys) {
        const Json all = Ask("node " + ref);
        Json some = Json::object();
        for (const char* k : keys) some[k] = all.value(k, Json());
        return some;
    }
    Json Field(const std::string& ref) { return Ask("field " + ref).value("value", Json()); }
    // What a drag on the decoration screen could change.
    Json Decoration() {
        return {{"store", Ask("store")},
                {"brush", Node("Cake1Obj.DraggableObs[0]", {"x", "y", "rot", "shown", "order"})},
                {"fill", Node("Cake1Obj.FillBar", {"fill"})},
                {"cake", Node("Cake1Obj.MyCake", {"children"})},
                {"points", Field("Cake1Obj.MaskCount")},
                {"step", Field("Cake1Obj.count")},
                {"pressed", Field("Cake1Obj.PressBool")}};
    }
    // What a hold on the fire button could change.
    Json Oven() {
        return {{"store", Ask("store")},
                {"needle", Node("OvenObj.Needle", {"rot"})},
                {"quality", Node("OvenObj.FillBar", {"fill"})},
                {"heating", Field("OvenObj.FireBtnPress")},
                {"cook", Field("OvenObj.Cook_Ok")},
                {"cooked", Field("OvenObj.Cooked_Val")},
                {"burn", Field("OvenObj.Burn_Val")}};
    }
    int Hearts() { return Ask("store HeartsCollect").value("value", 0); }

private:
    fs::path dir_;
    std::unique_ptr<DriverPipe> pipe_;
};

struct Kind {
    const char* name;
    std::vector<std::string> world;   // the advert networks' side, before the run starts
    std::vector<std::string> bring;   // what brings the advert up over the decoration screen
    std::vector<std::string> close;   // the child closing it (its close button shows by the drag's end)
};

std::vector<Kind> Kinds() {
    return {
        {"interstitial", {"ads second interstitial fill latency 0"}, {}, {"ad close"}},
        {"rewarded video", {"ads second interstitial empty"}, {"tap FoilObj", "wait 1.5"}, {"ad close"}},
        {"app-open", {"ads second interstitial empty"}, {"focus lost", "focus gained", "wait 0.1"}, {"ad close"}},
    };
}

TEST(AdvertTakesEveryTouch, ADragOverTheDecorationScreenChangesNothingUnderEachAdvert) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        try {
            std::vector<std::string> world = kind.world;
            world.insert(world.end(), kToTheGame.begin(), kToTheGame.end());
            world.insert(world.end(), kBake.begin(), kBake.end());
            Game game(world);
            game.Play(kind.bring);
            ASSERT_TRUE(game.AdvertUp()) << "no advert came up";
            ASSERT_EQ(game.Field("Cake1Obj.count"), 0) << "not on the cream step";
            const Json before = game.Decoration();
            const int hearts = game.Hearts();
            game.Play(kPaintTheCream);
            EXPECT_TRUE(game.AdvertUp()) << "the drag closed the advert";
            EXPECT_EQ(game.Decoration(), before);
            // The same drag, the advert closed: the cream is painted, its stars paid.
            game.Play(kind.close);
            game.Ask("wait 0.3");
            // (The return from a second-network video may bring an app-open advert: closed too.)
            for (int i = 0; i < 3 && game.AdvertUp(); ++i) game.Play({"wait 5.1", "ad close", "wait 0.3"});
            ASSERT_FALSE(game.AdvertUp());
            game.Play(kPaintTheCream);
            EXPECT_EQ(game.Field("Cake1Obj.count"), 1);
            EXPECT_GT(game.Hearts(), hearts);
        } catch (const std::exception&) {
            // AskChecked reported the failing command.
        }
    }
}

// The oven of the game scene, reached from the privacy notice, where only an app-open advert
// (coming back to the game) can cover it.
std::vector<std::string> OvenWorld() {
    std::vector<std::string> world = {"ads second interstitial empty"};
    world.insert(world.end(), kToTheGame.begin(), kToTheGame.end());
    return world;
}

TEST(AdvertTakesEveryTouch, TheOvensFireButtonUnderAnAdvertHeatsNothing) {
    try {
        Game game(OvenWorld());
        game.Play({"focus lost", "focus gained", "wait 0.1"});
        ASSERT_TRUE(game.AdvertUp());
        const Json before = game.Oven();
        game.Ask("hold OvenObj.FireBtn 3.0");
        game.Ask("wait 0.5");
        EXPECT_EQ(game.Oven(), before);
        EXPECT_EQ(game.Field("OvenObj.FireBtnPress"), false);
    } catch (const std::exception&) {
    }
}

TEST(AdvertTakesEveryTouch, AFingerHoldingTheFireButtonIsLetGoWhenAnAdvertComesUp) {
    try {
        Game game(OvenWorld());
        game.Play({"press OvenObj.FireBtn", "wait 0.5", "expect field OvenObj.FireBtnPress == true", "sounds"});
        game.Play({"focus lost", "focus gained", "wait 0.1"});
        ASSERT_TRUE(game.AdvertUp());
        // The oven heard the finger lift: its pressing sound stops and the needle turns back.
        bool stopped = false;
        for (const Json& e : game.Ask("sounds").value("sounds", Json::array()))
            stopped = stopped || e.value("text", "") == "stop OvenPressSound";
        EXPECT_TRUE(stopped);
        const float let = game.Node("OvenObj.Needle", {"rot"})["rot"].get<float>();
        // Held on for longer than a held button takes to burn the cake (about 5 s).
        game.Ask("wait 6");
        EXPECT_GT(game.Node("OvenObj.Needle", {"rot"})["rot"].get<float>(), let) << "the needle never turned back";
        EXPECT_EQ(game.Field("OvenObj.Burn_Val"), 0.0);
        game.Ask("release");
        game.Ask("wait 0.5");
        EXPECT_EQ(game.Field("OvenObj.Burn_Val"), 0.0);
    } catch (const std::exception&) {
    }
}

}  // namespace
}  // namespace cs::testing
