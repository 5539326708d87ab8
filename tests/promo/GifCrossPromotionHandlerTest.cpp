// The rotating promotion panel against a descriptor server of our own on 127.0.0.1: the prefetch
// caches the descriptor and one JPEG per game, the panel turns every 30 s of real time without
// showing one game twice in a row, fills offline from the cache, fetches every picture again for
// a descriptor of the same version, refuses a picture that is not one, and does nothing on a
// low-end device. Each "run" is a new engine on the same data folder.
#include <gtest/gtest.h>

#include "platform/services/MemoryInfo.h"

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "platform/render/Capture.h"
#include "platform/render/PictureDecoder.h"
#include "promo/GifCrossPromotionHandler_ZK.h"
#include "promo/SelfCrossPromotionHandler.h"
#include "tests/platform/EngineTestSupport.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LoopbackHttpServer.h"

namespace cs::testing {
namespace {

// Every pixel starts as 255 in its four bytes, then the second byte of each, at offsets 1, 5, 9
// and so on, takes the green value, so the routed pictures differ in colour. A helper that returns
// a value can't use ASSERT, so a failed encoding is reported by EXPECT and the bytes go back as
// they are.
std::string TinyPng(uint8_t green) {
    RgbaImage img;
    img.width = img.height = 8;
    img.pixels.assign(8 * 8 * 4, 255);
    for (size_t i = 0; i < img.pixels.size(); i += 4) img.pixels[i + 1] = green;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodeImage(img, ImageFormat::Png, bytes));
    return std::string(bytes.begin(), bytes.end());
}

class GifPromoTest : public ::testing::Test {
protected:
    // The server belongs to the test and not to an engine, so its list of requests adds up over
    // all runs of one test.
    LoopbackHttpServer server;
    std::filesystem::path content = MakeTempDir("gif-content");
    std::filesystem::path data = MakeTempDir("gif-data");
    // One switch handed to each new engine, so going offline before a Run holds for that run from
    // its first frame.
    std::shared_ptr<ManualReachability> network = std::make_shared<ManualReachability>();
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        for (int i = 0; i < 4; ++i) server.Route("/pic" + std::to_string(i) + ".png", {200, TinyPng(static_cast<uint8_t>(i * 60)), "image/png"});
        WriteConfig("on");
        Scene(false);
    }
    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(content);
        std::filesystem::remove_all(data);
    }
    void WriteConfig(const std::string& promotion) {
        WriteFile(content / "config.json", R"({"gifAdsUrl": ")" + server.Url("/gif.json") + R"(", "promotion": ")" + promotion + "\"}");
    }
    bool lowEnd_ = false;
    bool showAds_ = false;
    void Scene(bool lowEnd) {
        lowEnd_ = lowEnd;
        WriteFile(content / "scenes" / "Gif.json", std::string(R"({"nodes": [
  {"name": "Ads", "components": [{"type": "AssignAdIds_ZK", "SetLowEndDevices": )") + (lowEnd ? "true" : "false") + R"(,
    "packageName": "com.cakeshop.game", "storePagePrefix": "https://cakeshop.example/store?id="}]},
  {"name": "Prefetch", "components": [{"type": "GifCrossPromotionHandler_ZK", "SplashLoadCrossPromotion": true}]},
  {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "active": false, "rect": {"size": [600, 700]}, "components": [{"type": "GifCrossPromotionHandler_ZK",
      "IsCrossPromo": true, "PromoImage": "Canvas/Panel/Picture", "CrossBTN": "Canvas/Panel/Close", "MoreGames": "Canvas/More",
      "PlayBtn": "Canvas/Panel/Picture", "GameLogo": "Canvas/Panel/Logo"}], "children": [
      {"name": "Logo", "rect": {"size": [200, 200]}, "components": [{"type": "Image"}]},
      {"name": "Picture", "rect": {"size": [554, 654]}, "components": [{"type": "Image"}, {"type": "Button"}]},
      {"name": "Close", "rect": {"size": [80, 80]}, "components": [{"type": "Image"}, {"type": "Button"}]}]},
    {"name": "More", "active": false, "rect": {"pos": [0, -500], "size": [300, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]}]}]})");
    }
    void Descriptor(int version, int games) {
        std::string apps;
        for (int i = 0; i < games; ++i)
            apps += std::string(i ? "," : "") + R"({"AppTitle": "Game )" + std::to_string(i) + R"(", "IconUrl": ")" +
                    server.Url("/pic" + std::to_string(i) + ".png") + R"(", "Id": "com.other.game)" + std::to_string(i) + "\"}";
        server.Route("/gif.json", {200, "{\"Version\": " + std::to_string(version) + ", \"AppsList-Android\": [" + apps + "]}"});
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame({}, 1.0f / 60.0f);
    }
    // The game scene loaded again in the same app run (the next order), played until its
    // downloads are over.
    void Reload() {
        ASSERT_TRUE(engine->LoadScene("Gif")) << engine->lastLoadError;
        Settle();
    }
    void Settle() {
        Frames(12);
        for (int i = 0; i < 2000 && (engine->Http().Pending() > 0 || engine->Facility<PictureDecoder>().Pending() > 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Frames(1);
        }
        Frames(4);
    }
    int LogCount(std::string_view text) {
        int n = 0;
        for (const ServiceEntry& e : engine->GetServices().All(Channel::Logs)) n += e.text.find(text) != std::string::npos;
        return n;
    }
    // A new app run on the same data folder, played until its downloads are over.
    void Run() {
        engine.reset();
        EngineConfig config;
        config.contentDir = content;
        config.dataDir = data;
        config.network = network;
        config.http = std::make_shared<CurlHttpClient>();
        config.remote = std::make_shared<RemoteSettings>();
        if (showAds_) config.remote->Deliver("showAds", "true");
        // The device's size decides "low end": a phone of 1 GB in all is one.
        auto memory = std::make_shared<ManualMemoryInfo>();
        if (lowEnd_) memory->Set(MemoryFacts{512 * 1024, 1024 * 1024});
        config.memory = memory;
        engine = std::make_unique<Engine>(config);
        ASSERT_TRUE(engine->LoadScene("Gif")) << engine->lastLoadError;
        Settle();
    }
    Node* Find(std::string_view path) { return engine->ActiveScene()->FindPath(path); }
    void OpenPanel() {
        Find("Canvas/Panel")->SetActive(true);
        Frames(6);
    }
    GifCrossPromotionHandler_ZK& Panel() { return *Find("Canvas/Panel")->Get<GifCrossPromotionHandler_ZK>(); }
    const SpriteAsset* Shown() { return Find("Canvas/Panel/Picture")->Get<Image>()->sprite.asset; }
    int Asked(const std::string& path) {
        int n = 0;
        for (const std::string& p : server.Requests()) n += p == path;
        return n;
    }
    bool Logged(std::string_view text) { return engine->GetServices().AnyContains(Channel::Logs, text); }
};

TEST_F(GifPromoTest, PrefetchCachesJpegsAndThePanelNeverShowsOneGameTwiceInARow) {
    Descriptor(1, 3);
    Run();
    ASSERT_TRUE(std::filesystem::exists(data / "Tessel44_GifData.json"));
    for (int i = 0; i < 3; ++i) {
        RgbaImage picture;
        std::string error;
        // Decoding the file, not just finding it, proves that a picture was written. Only its size
        // is compared, since JPEG doesn't keep exact colours.
        ASSERT_TRUE(ReadImageFile(data / ("StaticAds_" + std::to_string(i) + ".jpg"), picture, error)) << error;
        EXPECT_EQ(picture.width, 8);
    }
    ASSERT_TRUE(GifCrossPromotionHandler_ZK::Shared().videoLinks);
    EXPECT_EQ(GifCrossPromotionHandler_ZK::Shared().videoLinks->size(), 3u);
    OpenPanel();
    EXPECT_TRUE(Find("Canvas/Panel/Picture")->ActiveSelf());
    ASSERT_TRUE(Shown());
    int previous = GifCrossPromotionHandler_ZK::Shared().randomNumberofApps;
    std::set<int> seen = {previous};
    for (int turn = 0; turn < 12; ++turn) {
        // 1810 frames of 1/60 s are about 30.17 s, just past one turn. The surplus adds up to only
        // 2 s over the twelve rounds, so no round can hold two turns.
        Frames(30 * 60 + 10);
        const int now = GifCrossPromotionHandler_ZK::Shared().randomNumberofApps;
        EXPECT_NE(now, previous) << "turn " << turn;
        EXPECT_EQ(Panel().id, "com.other.game" + std::to_string(now));
        EXPECT_FALSE(Find("Canvas/More")->ActiveSelf()) << "the picture stands in for the more-games button";
        seen.insert(now);
        previous = now;
    }
    // Never repeating a game would also be met by two games taking turns, so the set checks that
    // the third one comes up too.
    EXPECT_EQ(seen.size(), 3u);
    ASSERT_FALSE(Find("Canvas/Panel/Picture")->Get<Button>()->onClick.empty());
    EXPECT_EQ(Find("Canvas/Panel/Picture")->Get<Button>()->onClick.front().method, "OpenStorePage");
    // Opening the panel and twelve turns caused no further download of the descriptor.
    EXPECT_EQ(Asked("/gif.json"), 1);
}

// The prefetch runs on the start-up and loading screens, which go before the game scene's panel
// opens: its lists stay for the run, so the panel still has its pictures.
TEST_F(GifPromoTest, APrefetchScreenThatGoesLeavesItsListsForThePanel) {
    Descriptor(1, 2);
    Run();
    Find("Prefetch")->SetActive(false);
    Frames(2);
    ASSERT_TRUE(GifCrossPromotionHandler_ZK::Shared().videoLinks);
    EXPECT_EQ(GifCrossPromotionHandler_ZK::Shared().videoLinks->size(), 2u);
    OpenPanel();
    EXPECT_TRUE(Find("Canvas/Panel/Picture")->ActiveSelf());
    EXPECT_TRUE(Shown());
}

// Where the game's scenes prefetch: the start-up and loading screens, both the rotating panel's
// pictures and the promotion window's cache; the game scene only displays.
TEST(PromoPrefetchPlacesTest, TheStartUpAndLoadingScreensPrefetchAndTheGameSceneDoesNot) {
    EngineConfig config;
    config.contentDir = std::filesystem::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path() / "content";
    config.headless = true;
    Engine engine(config);
    for (const auto& [scene, prefetches] : {std::pair{"SampleScene", true}, std::pair{"Loading", true}, std::pair{"Cake1", false}}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(engine.LoadScene(scene)) << engine.lastLoadError;
        engine.Frame({}, 1.0f / 60.0f);
        int gif = 0, window = 0;
        for (auto* h : engine.FindAll<GifCrossPromotionHandler_ZK>()) gif += h->SplashLoadCrossPromotion;
        for (auto* h : engine.FindAll<SelfCrossPromotionHandler>()) window += h->SplashLoadCrossPromotion;
        EXPECT_EQ(gif, prefetches ? 1 : 0);
        EXPECT_EQ(window, prefetches ? 1 : 0);
    }
}

TEST_F(GifPromoTest, OfflineThePanelFillsFromTheCacheAndOneGameStaysPut) {
    Descriptor(1, 1);
    Run();
    // Must come before the second Run, whose engine then has only the files of the first to fill
    // the panel from.
    network->SetOnline(false);
    Run();
    EXPECT_EQ(Asked("/gif.json"), 1) << "offline: nothing asked";
    OpenPanel();
    Frames(31 * 60);  // the second turn has no other game: the same picture stays
    EXPECT_TRUE(Find("Canvas/Panel/Picture")->ActiveSelf());
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Shown()->rgbaWidth, 8);
    EXPECT_EQ(GifCrossPromotionHandler_ZK::Shared().randomNumberofApps, 0);
}

TEST_F(GifPromoTest, SameVersionFetchesEveryPictureAgainAndKeepsTheCachedDescriptor) {
    Descriptor(2, 2);
    Run();
    const std::string cached = ReadText(data / "Tessel44_GifData.json");
    // Same version but a longer list: if it were taken, the cached text would change and /pic2.png
    // would be asked for.
    Descriptor(2, 3);
    Run();
    EXPECT_EQ(ReadText(data / "Tessel44_GifData.json"), cached);
    // One request in each run: an unchanged version doesn't spare the pictures.
    EXPECT_EQ(Asked("/pic0.png"), 2);
    EXPECT_EQ(Asked("/pic1.png"), 2);
    EXPECT_EQ(Asked("/pic2.png"), 0) << "the cached list has two games";
}

TEST_F(GifPromoTest, APictureThatIsNotOneIsNotCachedAndShowsNothing) {
    server.Route("/pic0.png", {200, "<html>not a picture</html>", "image/png"});
    Descriptor(1, 1);
    Run();
    EXPECT_TRUE(Logged("NativeAds: picture 0: "));
    EXPECT_FALSE(std::filesystem::exists(data / "StaticAds_0.jpg"));
    OpenPanel();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(Find("Canvas/Panel/Picture")->ActiveSelf());
    // The more-games button opens the promotion window, which has no game here: not offered.
    EXPECT_FALSE(Find("Canvas/More")->ActiveSelf());
}

// The more-games button stands in for the picture only when the promotion window it opens has a
// game to show: the promotion on, and a cached window descriptor with a game other than this one.
TEST_F(GifPromoTest, TheMoreGamesButtonIsOfferedOnlyWhenTheWindowHasAGame) {
    struct Case {
        const char* what;
        bool showAds;
        std::vector<std::string> windowGames;  // the cached window descriptor; empty: no file
        const char* packagerPromotion;
        int grownUpPromotionPref;
        bool offered;
    };
    const Case cases[] = {
        {"a game to show", true, {"com.other.one"}, "on", 0, true},
        {"no window cache", true, {}, "on", 0, false},
        {"only this app's own entry", true, {"com.cakeshop.game"}, "on", 0, false},
        {"the remote promotion off", false, {"com.other.one"}, "on", 0, false},
        {"the grown-up switched it off", true, {"com.other.one"}, "on", 1, false},
        {"the packager switched it off", true, {"com.other.one"}, "off", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(data / "Tessel44_SelfCrossPromo.json");
        if (!c.windowGames.empty()) {
            std::string apps;
            for (const std::string& id : c.windowGames)
                apps += std::string(apps.empty() ? "" : ",") + R"({"AppTitle": "G", "IconUrl": "", "Id": ")" + id + "\"}";
            WriteFile(data / "Tessel44_SelfCrossPromo.json", "{\"Version\": 1, \"AppsList-Android\": [" + apps + "]}");
        }
        WriteConfig(c.packagerPromotion);
        showAds_ = c.showAds;
        network->SetOnline(false);  // nothing to download: the panel shows no picture
        Run();
        engine->Store().SetInt("PromotionPref", c.grownUpPromotionPref);
        OpenPanel();
        EXPECT_FALSE(Find("Canvas/Panel/Picture")->ActiveSelf());
        EXPECT_EQ(Find("Canvas/More")->ActiveSelf(), c.offered);
    }
}

// Switched off by the grown-up (the store) or the packager (config.json): nothing is fetched,
// and the panel keeps the game's logo alone even with pictures in the cache.
TEST_F(GifPromoTest, ThePromotionSwitchedOffFetchesAndShowsNothing) {
    Descriptor(1, 2);
    Run();
    ASSERT_TRUE(std::filesystem::exists(data / "StaticAds_0.jpg"));
    for (const bool byPackager : {false, true}) {
        SCOPED_TRACE(byPackager ? "packager" : "grown-up");
        WriteConfig(byPackager ? "off" : "on");
        // The grown-up's switch is in the store of the player's data folder (kept at the next run).
        engine->Store().SetInt("PromotionPref", byPackager ? 0 : 1);
        const size_t asked = server.Requests().size();
        Run();
        OpenPanel();
        Frames(30);
        EXPECT_EQ(server.Requests().size(), asked);
        EXPECT_FALSE(Shown());
        EXPECT_FALSE(Find("Canvas/Panel/Picture")->ActiveSelf());
        EXPECT_TRUE(Find("Canvas/Panel/Logo")->ActiveSelf());
        EXPECT_FALSE(Find("Canvas/More")->ActiveSelf());
    }
}

// Both hostile pictures pass the header's 1024 x 1024 and the 2 MiB download limit: a PNG whose
// pixel data inflates to about 2 GB, and a progressive JPEG of 170,000 scans. Over three loads of
// the scene in one run (three orders) each is fetched once and refused once, without its cost;
// a failed download is logged once each time it is tried; the good picture is fetched once,
// decoded once for the display however many turns show it, and shows.
TEST_F(GifPromoTest, HostilePicturesAreRefusedOnceARunAndTheGoodOneStillShows) {
    server.Route("/pic0.png", {200, ZlibBombPng(2000u << 20), "image/png"});
    server.Route("/pic1.png", {200, ScanBombJpeg(170000), "image/jpeg"});
    server.Route("/pic3.png", {404, "gone", "text/plain"});
    Descriptor(1, 4);
    Run();
    Reload();
    Reload();
    EXPECT_EQ(Asked("/gif.json"), 3) << "the descriptor is still checked at every order";
    for (const char* pic : {"/pic0.png", "/pic1.png", "/pic2.png"}) EXPECT_EQ(Asked(pic), 1) << pic << ": fetched once a run";
    EXPECT_EQ(Asked("/pic3.png"), 3) << "a failed download is tried again at the next order";
    EXPECT_EQ(LogCount("HTTP status 404"), 3) << "each failure logged once";
    EXPECT_EQ(LogCount("NativeAds: picture 0: the PNG's pixel data inflates past the 4195328 bytes its header promises; not cached"), 1);
    EXPECT_EQ(LogCount("NativeAds: picture 1: the JPEG has more than 100 scans; not cached"), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::filesystem::exists(data / ("StaticAds_" + std::to_string(i) + ".jpg")), i == 2) << i;
    OpenPanel();
    int shownTwo = 0;
    for (int turn = 0; turn < 12; ++turn) {
        const int n = GifCrossPromotionHandler_ZK::Shared().randomNumberofApps;
        if (n == 2) {
            ASSERT_TRUE(Shown()) << "turn " << turn;
            EXPECT_EQ(Shown()->rgbaWidth, 8);
            ++shownTwo;
        } else {
            EXPECT_FALSE(Shown() && Find("Canvas/Panel/Picture")->ActiveSelf() && Shown()->rgbaWidth != 8) << "turn " << turn;
        }
        Frames(30 * 60 + 10);
    }
    EXPECT_GE(shownTwo, 1);
    // Three pictures decoded to be cached, and the cached one once for the display.
    EXPECT_EQ(engine->Facility<PictureDecoder>().Requested(), 4u);
}

TEST_F(GifPromoTest, ALowEndDeviceFetchesAndShowsNothing) {
    // Rewrites the scene of SetUp and makes Run report the small memory, so it has to come before
    // Run.
    Scene(true);
    Descriptor(1, 2);
    Run();
    OpenPanel();
    // Checked after the panel was opened too, so neither the prefetch nor the panel asked for
    // anything, though a valid descriptor was on offer.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(Shown());
}

}  // namespace
}  // namespace cs::testing
