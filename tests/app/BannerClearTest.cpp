// The banner covers nothing of the game, on every screen size: played through the real flow
// (title, privacy notice, loading screen, "Cake1") so the adverts start as they do for a child and
// the banner is really on the screen, the first oven screen, the two-tier tray (order 9, the
// family of orders 9, 13, 17, 21, 25 and 28) and the random two-tier tray (order 32) are checked.
// On each, nothing that takes a touch and nothing a child must see (the mould and its hand, the
// cake, the tray with the mixer and its beaters) is drawn where the banner is, and the whole of
// each lies inside the play area, clear of the band kept for the banner.
//
// Depends on the game binary (CAKESHOP_BINARY) and tests/support/DriverPipe.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/DriverAnswers.h"
#include "../support/DriverPipe.h"

namespace cs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

class BannerClearTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cakeshop-banner-" + std::string(GetParam()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        game_ = std::make_unique<testing::DriverPipe>(
            std::vector<std::string>{"--headless", "--script", "-", "--scene", "SampleScene", "--data-dir", (dir_ / "save").string(),
                                     "--seed", "3", "--size", GetParam()},
            dir_ / "stderr.txt");
        const std::string size = GetParam();
        height_ = std::stod(size.substr(size.find('x') + 1));
    }
    void TearDown() override {
        if (game_) game_->Finish();
        fs::remove_all(dir_);
    }
    Json Ask(const std::string& command) { return testing::AskChecked(*game_, command); }
    void Play(const std::vector<std::string>& commands) {
        for (const std::string& c : commands) Ask(c);
    }
    std::optional<Box> Drawn(const std::string& ref) {
        const Json d = Ask("drawn " + ref);
        if (d.value("drawn", false) != true || !d["x0"].is_number()) return std::nullopt;
        return Box{d["x0"].get<double>(), d["y0"].get<double>(), d["x1"].get<double>(), d["y1"].get<double>()};
    }
    // The banner on the screen now; fails the test when there is none (a check without it proves nothing).
    Box Banner() {
        std::optional<Box> banner;
        const Json pressables = Ask("pressables");
        for (const Json& p : pressables["pressables"])
            if (p["name"].get<std::string>().starts_with("Banner ")) banner = Drawn(p["ref"].get<std::string>());
        EXPECT_TRUE(banner.has_value()) << "no banner on the screen";
        return banner.value_or(Box{});
    }
    // Every pressable of the game and every must-see node is clear of the banner and of the band
    // below the play area (the band's top is the banner's top: it sits at the screen's bottom edge).
    void ExpectClear(const std::string& screen, const std::vector<std::string>& mustSee) {
        SCOPED_TRACE(screen);
        const Box banner = Banner();
        const Box band{-1e9, -1e9, 1e9, banner.y1};
        std::vector<std::string> refs = mustSee;
        const Json pressables = Ask("pressables");
        for (const Json& p : pressables["pressables"]) {
            const std::string ref = p["ref"];
            if (!ref.starts_with("/DontDestroyOnLoad/HouseAds")) refs.push_back(ref);
        }
        int checked = 0;
        for (const std::string& ref : refs) {
            const std::optional<Box> box = Drawn(ref);
            if (!box) continue;
            // Parked wholly outside the play area (a button that drops in later) is not drawn:
            // the game shows nothing in the band.
            if (box->y1 <= banner.y1 + 0.01 || box->y0 >= height_) continue;
            ++checked;
            EXPECT_FALSE(box->Overlaps(banner)) << ref << " is under the banner: y " << box->y0 << ".." << box->y1
                                                << ", banner up to " << banner.y1;
            EXPECT_FALSE(box->Overlaps(band)) << ref << " reaches into the banner's band: y " << box->y0;
        }
        EXPECT_GE(checked, static_cast<int>(mustSee.size())) << "the must-see nodes were not all drawn";
    }
    // A bake that ends done, then the interstitial that follows it closed, as a child would.
    void BakeAndCloseTheAdvert(int order) {
        Play({"set GiftPref int 1", "set CakeNum int " + std::to_string(order), "load Cake1", "wait 2.2", "tap OvenObj.CakeMold",
              "wait 1.6", "hold OvenObj.FireBtn 1.0", "wait 2.4", "hold OvenObj.FireBtn 0.1", "wait 2.4",
              "hold OvenObj.FireBtn 0.1", "wait 7.1", "wait 5"});
        if (Ask("ads").dump().find("interstitial show") != std::string::npos) Ask("ad close");
        Ask("wait 0.5");
    }
    // Paints both creams of a decoration screen and drops its top layer: the tray comes up.
    void PaintAndPlaceTheTopLayer(const std::string& screen) {
        Play({"press " + screen + ".DraggableObs[0]/CreamCol", "move " + screen + ".CreamMaksCols/P0 0.6", "wait 0.3",
              "visit " + screen + ".CreamMaksCols 0.12", "wait 0.3", "release", "wait 0.5",
              "press " + screen + ".DraggableObs[1]/CreamCol", "visit " + screen + ".IcingMaksCols 0.25", "wait 0.3", "release",
              "wait 0.9", "drag " + screen + ".Cont1/TopItem " + screen + ".DisCheck 0.5", "wait 1.2"});
        Ask("expect node " + screen + "._Grid shown == true");
    }

    fs::path dir_;
    std::unique_ptr<testing::DriverPipe> game_;
    double height_ = 0;
};

TEST_P(BannerClearTest, NothingToSeeOrPressIsUnderTheBanner) {
    ASSERT_TRUE(game_->Started());
    // The start-up as a child meets it: the title, the privacy notice, the loading screen.
    Play({"wait 4.3", "tap #Accept", "wait 9.7", "tap #TapArea", "wait 0.5", "set _FirstTime int 1", "set OnlyOneTime int 5",
          "set GiftPref int 1", "set CakeNum int 2", "load Cake1", "wait 2.2"});
    Ask("expect node OvenObj.HandIndi shown == true");
    ExpectClear("the first oven screen", {"OvenObj.CakeMold", "OvenObj.HandIndi"});

    BakeAndCloseTheAdvert(9);
    PaintAndPlaceTheTopLayer("Cake1Obj");
    ExpectClear("the two-tier tray", {"Cake1Obj._Grid", "Cake1Obj._Grid/Traps/Mixer", "Cake1Obj.MyCake"});

    BakeAndCloseTheAdvert(32);
    Ask("expect node /Cake1/Decorations/RandomCake/TwoTier shown == true");
    PaintAndPlaceTheTopLayer("RandCakeObj");
    ExpectClear("the random two-tier tray", {"RandCakeObj._Grid", "RandCakeObj.Cont2/Mixer", "RandCakeObj.MyCake"});
}

// Phones of 9:16, 9:18 and 9:19.5, a 3:4 tablet and a 10:16 one.
INSTANTIATE_TEST_SUITE_P(Sizes, BannerClearTest, ::testing::Values("360x640", "360x720", "360x780", "480x640", "800x1280"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name[name.find('x')] = '_';
                             return name;
                         });

}  // namespace
}  // namespace cs
