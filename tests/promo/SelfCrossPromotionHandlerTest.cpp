// The promotion window against a descriptor server of our own on 127.0.0.1: the cache rules
// across app runs (same version ignored, a newer one with fewer games deletes the icons past its
// end and fetches the rest again), this app's own entry, cache-only mode, and every kind of bad
// answer leaving the cache as it was. Each "run" is a new engine on the same data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/render/Capture.h"
#include "platform/render/PictureDecoder.h"
#include "promo/SelfCrossPromotionHandler.h"
#include "tests/platform/EngineTestSupport.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LoopbackHttpServer.h"

namespace cs::testing {
namespace {

// Encodes a 4 x 4 opaque picture in memory. The argument changes one channel, so each icon served
// is a different picture, and the width of 4 is what the first-run test looks for in the window's
// sprite.
std::string TinyPng(uint8_t red) {
    RgbaImage img;
    img.width = img.height = 4;
    img.pixels.assign(4 * 4 * 4, 255);
    for (size_t i = 0; i < img.pixels.size(); i += 4) img.pixels[i + 1] = red;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodeImage(img, ImageFormat::Png, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// Game i takes ids[i] and points at /icon<i>.png on the test server, so the position in the list
// decides which route is asked. Ids are pasted into the JSON unescaped and must hold no quote or
// backslash; no ids gives an empty list that still parses.
std::string Descriptor(int version, const std::vector<std::string>& ids, const LoopbackHttpServer& server) {
    std::string apps;
    for (size_t i = 0; i < ids.size(); ++i)
        apps += std::string(i ? "," : "") + R"({"AppTitle": "Game )" + std::to_string(i) + R"(", "IconUrl": ")" +
                server.Url("/icon" + std::to_string(i) + ".png") + R"(", "Id": ")" + ids[i] + "\"}";
    return "{\"Version\": " + std::to_string(version) + ", \"AppsList-Android\": [" + apps + "]}";
}


// A test sets its routes, and if needed the config or scene, before Run, which builds the engine
// that reads them. The server is declared before the engine, so it also outlives it.
class SelfCrossPromoTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    std::filesystem::path content = MakeTempDir("promo-content");
    std::filesystem::path data = MakeTempDir("promo-data");
    std::filesystem::path cache;  // empty: the cache stays in the data folder
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        // Icons 0 to 5 cover the longest list used here, five games. The largest shade is 5 * 40 =
        // 200, which still fits a byte.
        for (int i = 0; i < 6; ++i) server.Route("/icon" + std::to_string(i) + ".png", {200, TinyPng(static_cast<uint8_t>(i * 40)), "image/png"});
        WriteConfig(server.Url("/promo.json"));
        Scene(false);
    }
    void TearDown() override {
        // The engine goes first, so nothing of it is still working in the folders when they are
        // deleted.
        engine.reset();
        std::filesystem::remove_all(content);
        std::filesystem::remove_all(data);
        if (!cache.empty()) std::filesystem::remove_all(cache);
    }
    void WriteConfig(const std::string& url) {
        WriteFile(content / "config.json", R"({"crossPromoUrl": ")" + url + R"("})");
    }
    // Writes the scene with the handler in window mode or cache-only mode. The handler finds the
    // icon and buttons by full path, and the helpers below look up the same names, so a renamed
    // node must change in every place. A later call replaces the scene SetUp wrote.
    void Scene(bool cacheOnly) {
        // This app's own id and the store page come from the advert configuration.
        WriteFile(content / "scenes" / "Promo.json", std::string(R"({"nodes": [
  {"name": "Ads", "components": [{"type": "AssignAdIds_ZK", "packageName": "com.cakeshop.game",
    "storePagePrefix": "https://cakeshop.example/store?id="}]},
  {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"name": "Window", "rect": {"size": [600, 700]}, "children": [
      {"name": "Icon", "rect": {"size": [400, 400]}, "components": [{"type": "Image"}]},
      {"name": "Play", "rect": {"pos": [0, -250], "size": [300, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]},
      {"name": "Ok", "rect": {"pos": [0, -360], "size": [300, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]}]},
    {"name": "Handler", "components": [{"type": "SelfCrossPromotionHandler", "SplashLoadCrossPromotion": )") +
                                                   (cacheOnly ? "true" : "false") + R"(,
      "logOn": true, "PromoImage": "Canvas/Window/Icon", "PlayBtn": "Canvas/Window/Play", "OkBtn": "Canvas/Window/Ok"}]}]}]})");
    }
    // A new app run on the same data folder, played until its downloads are over.
    void Run(bool showAds = true) {
        // Ends the old run before the new one starts. Assigning the new engine alone would build
        // it while the old one still had the same data folder.
        engine.reset();
        EngineConfig config;
        config.contentDir = content;
        config.dataDir = data;
        config.cacheDir = cache;
        config.http = std::make_shared<CurlHttpClient>();
        config.remote = std::make_shared<RemoteSettings>();
        // Each run gets fresh remote settings, so with showAds false the setting is not delivered
        // at all, rather than delivered as "false".
        if (showAds) config.remote->Deliver("showAds", "true");
        engine = std::make_unique<Engine>(config);
        // A failure here leaves Run only; the calling test carries on with its next line.
        ASSERT_TRUE(engine->LoadScene("Promo")) << engine->lastLoadError;
        // Gives the handler time to start and queue its download. Checked straight after loading,
        // both pending counts could be zero and the wait below would end at once.
        for (int i = 0; i < 4; ++i) engine->Frame({}, 1.0f / 60.0f);
        // Waits for downloads and decoding alike, since an icon that has arrived may still have to
        // be decoded. The 2000 rounds of 5 ms cap the wait at roughly ten seconds; past that Run
        // returns anyway and the test's own checks decide.
        for (int i = 0; i < 2000 && (engine->Http().Pending() > 0 || engine->Facility<PictureDecoder>().Pending() > 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            engine->Frame({}, 1.0f / 60.0f);
        }
        for (int i = 0; i < 4; ++i) engine->Frame({}, 1.0f / 60.0f);
    }
    // Needs a loaded scene, as a missing node is not checked for. The reference belongs to that
    // scene, so fetch it again after each Run or LoadScene.
    SelfCrossPromotionHandler& Handler() { return *engine->ActiveScene()->FindPath("Canvas/Handler")->Get<SelfCrossPromotionHandler>(); }
    Image& Icon() { return *engine->ActiveScene()->FindPath("Canvas/Window/Icon")->Get<Image>(); }
    // On a miss it reports each log line as a failure, to show what was logged instead. It
    // therefore suits only texts that must be there: expecting false from it would fail as soon as
    // the log holds a line.
    bool Logged(std::string_view text) {
        const bool found = engine->GetServices().AnyContains(Channel::Logs, text);
        if (!found)
            for (const ServiceEntry& e : engine->GetServices().All(Channel::Logs)) ADD_FAILURE() << "log: " << e.text;
        return found;
    }
    // The server's request list spans the whole test, not one run, so the counts add up across
    // runs. Paths must match exactly.
    int Asked(const std::string& path) {
        int n = 0;
        for (const std::string& p : server.Requests()) n += p == path;
        return n;
    }
    // Looks in the data folder only, so it does not serve a test that sets a separate cache
    // folder.
    bool IconFile(int i) { return std::filesystem::exists(data / ("SelfCrossPromo_" + std::to_string(i) + ".png")); }
    std::filesystem::path Cache() { return data / "Tessel44_SelfCrossPromo.json"; }
};

TEST_F(SelfCrossPromoTest, FirstRunCachesEverythingAndFillsTheWindow) {
    const std::string v3 = Descriptor(3, {"com.a.one", "com.a.two", "com.a.three", "com.a.four", "com.a.five"}, server);
    server.Route("/promo.json", {200, v3});
    Run();
    EXPECT_TRUE(Logged("SelfCrossPromo: First time file load"));
    EXPECT_EQ(ReadText(Cache()), v3) << "cached byte for byte";
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(IconFile(i)) << i;
    EXPECT_TRUE(Icon().node->ActiveSelf());
    ASSERT_TRUE(Icon().sprite);
    EXPECT_EQ(Icon().sprite.asset->rgbaWidth, 4);
    const SelfCrossPromotionHandler& h = Handler();
    // The game is picked at random, so the check ties the chosen index to the shown id instead of
    // naming a game.
    EXPECT_EQ(h._currentDesc->Items[static_cast<size_t>(h.randomNumberofApps)].Id, h.id);
    const Button& play = *engine->ActiveScene()->FindPath("Canvas/Window/Play")->Get<Button>();
    ASSERT_EQ(play.onClick.size(), 1u);
    EXPECT_EQ(play.onClick[0].method, "OpenStorePage");
    EXPECT_EQ(Asked("/promo.json"), 1) << "one descriptor download per run";
}

// A window run keeps what it may fetch again in the desktop's cache folder, apart from the
// progress, and reads it back from there on the next run.
TEST_F(SelfCrossPromoTest, WithACacheFolderTheDescriptorAndIconsLiveThereNotWithTheProgress) {
    // Has to be set before Run, which copies it into the engine's configuration.
    cache = MakeTempDir("promo-cache");
    const std::string v3 = Descriptor(3, {"com.a.one", "com.a.two"}, server);
    server.Route("/promo.json", {200, v3});
    Run();
    EXPECT_EQ(ReadText(cache / "Tessel44_SelfCrossPromo.json"), v3);
    EXPECT_TRUE(std::filesystem::exists(cache / "SelfCrossPromo_0.png"));
    EXPECT_TRUE(std::filesystem::exists(cache / "SelfCrossPromo_1.png"));
    // Searching for the name anywhere in the file name catches both the descriptor,
    // Tessel44_SelfCrossPromo.json, and the numbered icons.
    for (const auto& entry : std::filesystem::directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find("SelfCrossPromo"), std::string::npos) << entry.path();
    EXPECT_TRUE(std::filesystem::exists(data / "progress.db"));
    Run();  // the same version: nothing fetched again, the window filled from the cache folder
    EXPECT_EQ(Asked("/icon0.png"), 1);
    ASSERT_TRUE(Icon().sprite);
    EXPECT_TRUE(Icon().node->ActiveSelf());
}

TEST_F(SelfCrossPromoTest, SameVersionIsIgnoredAndANewerShorterListDropsTheIconsPastItsEnd) {
    server.Route("/promo.json", {200, Descriptor(3, {"com.a.one", "com.a.two", "com.a.three", "com.a.four", "com.a.five"}, server)});
    Run();
    // The cached text is kept for comparison because the next answer has the same version but
    // another game: a rewrite would show as changed bytes.
    const std::string cached = ReadText(Cache());
    // Same version, different text: not written, no icon fetched again.
    server.Route("/promo.json", {200, Descriptor(3, {"com.b.one"}, server)});
    Run();
    EXPECT_TRUE(Logged("SelfCrossPromo: Downloaded version is not new."));
    EXPECT_EQ(ReadText(Cache()), cached);
    EXPECT_EQ(Asked("/icon0.png"), 1);
    EXPECT_TRUE(Icon().sprite) << "the window fills from the cache";
    // Version 4 with three games: icons 3 and 4 go, 0 to 2 are fetched again.
    const std::string v4 = Descriptor(4, {"com.a.one", "com.a.two", "com.a.six"}, server);
    server.Route("/promo.json", {200, v4});
    Run();
    EXPECT_EQ(ReadText(Cache()), v4);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(IconFile(i)) << i;
    EXPECT_FALSE(IconFile(3));
    EXPECT_FALSE(IconFile(4));
    // Icon 0 was fetched in the first run and again for version 4, the same-version run adding
    // nothing, which makes 2. Icon 3 is past the end of the new list and stays at 1.
    EXPECT_EQ(Asked("/icon0.png"), 2);
    EXPECT_EQ(Asked("/icon3.png"), 1);
}

TEST_F(SelfCrossPromoTest, ThisAppsOwnEntryIsKeptOutButCounted) {
    // The app's own id, set by the scene's advert configuration, sits in the middle, so the games
    // on both sides of it have to survive its removal.
    server.Route("/promo.json", {200, Descriptor(1, {"com.a.one", "com.cakeshop.game", "com.a.two"}, server)});
    Run();
    const SelfCrossPromotionHandler& h = Handler();
    ASSERT_TRUE(h._currentDesc);
    // The count keeps the descriptor's three entries while Items holds the two that can be shown,
    // so Items.size() and not AppsCount bounds an index into Items.
    EXPECT_EQ(h._currentDesc->AppsCount, 3);
    ASSERT_EQ(h._currentDesc->Items.size(), 2u);
    for (const AppItem& item : h._currentDesc->Items) EXPECT_NE(item.Id, "com.cakeshop.game");
    EXPECT_NE(h.id, "com.cakeshop.game");
}

TEST_F(SelfCrossPromoTest, CacheOnlyModeCachesIconsAndNeverFillsTheWindow) {
    Scene(true);
    server.Route("/promo.json", {200, Descriptor(1, {"com.a.one", "com.a.two"}, server)});
    Run();
    EXPECT_TRUE(IconFile(0));
    EXPECT_TRUE(IconFile(1));
    EXPECT_FALSE(Icon().sprite);
    EXPECT_TRUE(Icon().node->ActiveSelf()) << "cache-only mode leaves the window as authored";
    Run();  // with a cache: the window update ends early and starts no second check
    EXPECT_EQ(Asked("/promo.json"), 1);
}

TEST_F(SelfCrossPromoTest, EmptyListAndSwitchedOffDoNothing) {
    server.Route("/promo.json", {200, Descriptor(1, {}, server)});
    // With the promotion off not even the descriptor is asked for, and the icon is hidden. The
    // next run, on the same folder with it on, caches the empty list but has no game to choose, so
    // the id stays empty.
    Run(false);
    EXPECT_TRUE(server.Requests().empty()) << "showAds off: no traffic";
    EXPECT_FALSE(Icon().node->ActiveSelf());
    Run();
    EXPECT_TRUE(std::filesystem::exists(Cache()));
    EXPECT_FALSE(Icon().sprite);
    EXPECT_TRUE(Handler().id.empty());
}

// Every bad answer leaves the cache of a good first run as it was, and the window still fills.
TEST_F(SelfCrossPromoTest, BadAnswersKeepTheCache) {
    const std::string good = Descriptor(1, {"com.a.one", "com.a.two"}, server);
    server.Route("/promo.json", {200, good});
    Run();
    LoopbackRoute toHttp{302, "", ""};
    toHttp.location = server.Url("/promo.json");
    struct Case {
        const char* name;
        LoopbackRoute route;
        const char* logged;
    };
    // The bodies that carry a version say 9, newer than the cached 1, so the same-version rule
    // cannot be what keeps the cache. The padded one is 10 MiB against a limit of 262144 bytes,
    // 256 KiB.
    const Case cases[] = {
        {"does not parse", {200, R"({"Version": 9, "AppsList-Android": [{"Id": 5}]})"}, "SelfCrossPromo: Error parsing downloaded descriptor file"},
        {"10 MB", {200, "{\"Version\": 9, \"pad\": \"" + std::string(10 * 1024 * 1024, 'x') + "\"}"}, "larger than 262144 bytes"},
        {"redirect to http", toHttp, "not https"},
        {"server error", {500, "oops", "text/plain"}, "HTTP status 500"},
    };
    for (const Case& c : cases) {
        server.Route("/promo.json", c.route);
        server.Route("/next.json", c.route);
        // The redirect points at /promo.json, so that case starts from /next.json; otherwise the
        // address would redirect to itself.
        WriteConfig(server.Url(c.name == std::string("redirect to http") ? "/next.json" : "/promo.json"));
        Run();
        EXPECT_TRUE(Logged(c.logged)) << c.name;
        EXPECT_EQ(ReadText(Cache()), good) << c.name;
        EXPECT_TRUE(Icon().sprite) << c.name;
    }
}

TEST_F(SelfCrossPromoTest, AServerThatNeverAnswersHoldsNothingUp) {
    server.Route("/promo.json", {200, Descriptor(1, {"com.a.one"}, server)});
    Run();
    LoopbackRoute silent;
    silent.neverAnswer = true;
    server.Route("/promo.json", silent);
    engine.reset();
    // The engine is set up by hand because Run would sit out its whole wait on a download that
    // never finishes.
    EngineConfig config;
    config.contentDir = content;
    config.dataDir = data;
    config.http = std::make_shared<CurlHttpClient>();
    config.remote = std::make_shared<RemoteSettings>();
    config.remote->Deliver("showAds", "true");
    engine = std::make_unique<Engine>(config);
    ASSERT_TRUE(engine->LoadScene("Promo"));
    for (int i = 0; i < 30; ++i) engine->Frame({}, 1.0f / 60.0f);
    EXPECT_EQ(engine->Http().Pending(), 1u) << "the download waits off the main thread";
    EXPECT_TRUE(Icon().sprite) << "the cached icon shows meanwhile";
    engine.reset();  // closing the app with the download hanging ends it
}

TEST_F(SelfCrossPromoTest, UnsafeAddressesAndNamesAreRefused) {
    WriteConfig("http://cakeshop.example/promo.json");
    Run();
    EXPECT_TRUE(Logged("refused http://cakeshop.example/promo.json"));
    EXPECT_TRUE(server.Requests().empty());

    WriteConfig(server.Url("/promo.json"));
    // The two bodies fail at different depths: the first does not begin like a picture, the second
    // has a PNG signature and nothing usable after it. Either game may be picked, so neither icon
    // may show.
    server.Route("/icon0.png", {200, "<html>not a picture</html>", "text/html"});
    server.Route("/icon1.png", {200, std::string("\x89PNG\r\n\x1a\n", 8) + "cut short", "image/png"});
    server.Route("/promo.json", {200, Descriptor(1, {"x;rm -rf", "../.."}, server)});
    Run();
    EXPECT_FALSE(Icon().sprite) << "a picture that does not decode shows none";
    EXPECT_TRUE(Logged("not a PNG or JPEG picture"));
    // Both ids in the list are malformed, so the refusal is the same whichever game was picked.
    Handler().OpenStorePage();
    EXPECT_TRUE(Logged("is not a package name"));
    EXPECT_TRUE(engine->GetServices().All(Channel::Opened).empty());
    // Only the expected file names may turn up in the data folder, so an id such as ../.. has not
    // become part of one. Comparing rfind(prefix, 0) with 0 tests for a prefix.
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        // (The advert configuration's retention report writes the analytics file.)
        EXPECT_TRUE(name == "Tessel44_SelfCrossPromo.json" || name.rfind("SelfCrossPromo_", 0) == 0 || name.rfind("progress.db", 0) == 0 ||
                    name.rfind("analytics", 0) == 0)
            << name;
    }
}

// An icon that passes the header and byte checks and would cost a decoder gigabytes or seconds is
// refused by the decoder's bounds, once for the run however often the window opens (the game
// scene loads again at every order); the window opens without a picture.
TEST_F(SelfCrossPromoTest, AHostileIconIsRefusedOnceARunAndTheWindowStillOpens) {
    // The 4195328 bytes are what a 1024 x 1024 RGBA PNG inflates to: 1024 rows of one filter byte
    // and 4096 pixel bytes, 1024 * 4097.
    const std::pair<std::string, std::string> cases[] = {
        {ZlibBombPng(2000u << 20), "SelfCrossPromo_0.png: the PNG's pixel data inflates past the 4195328 bytes its header promises"},
        {ScanBombJpeg(170000), "SelfCrossPromo_0.png: the JPEG has more than 100 scans"},
    };
    for (const auto& [bytes, refusal] : cases) {
        // Both cases serve version 1. Without emptying the folder, the second would find that
        // version cached and leave its own icon unfetched.
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        // The JPEG is served as image/png too, yet its refusal speaks of a JPEG: the kind is told
        // from the bytes, not from the declared type.
        server.Route("/icon0.png", {200, bytes, "image/png"});
        server.Route("/promo.json", {200, Descriptor(1, {"com.a.one"}, server)});
        Run();
        // Two more loads in the same engine, three window openings in all. The refusal and the
        // decoder request must each still count 1, so the verdict is remembered across scene
        // loads.
        for (int order = 0; order < 2; ++order) {
            ASSERT_TRUE(engine->LoadScene("Promo"));
            for (int i = 0; i < 8; ++i) engine->Frame({}, 1.0f / 60.0f);
        }
        int refused = 0;
        for (const ServiceEntry& e : engine->GetServices().All(Channel::Logs)) refused += e.text.find(refusal) != std::string::npos;
        EXPECT_EQ(refused, 1) << refusal;
        EXPECT_TRUE(Icon().node->ActiveSelf());
        EXPECT_FALSE(Icon().sprite);
        EXPECT_EQ(engine->Facility<PictureDecoder>().Requested(), 1u);
    }
}

// The line break inside the name must reach the log as a backslash and an n; written raw, the rest
// of the name would read as a log entry of its own.
TEST(PackageNameTest, ANameThatIsNotOneGoesIntoTheLogOnOneLine) {
    EXPECT_FALSE(OpenStorePageFor("com.evil\nFAKE: store page opened for com.good.game"));
    // Stops the test on an empty log, where back() would be undefined.
    ASSERT_FALSE(GameServices().All(Channel::Logs).empty());
    EXPECT_EQ(GameServices().All(Channel::Logs).back().text,
              "promo: 'com.evil\\nFAKE: store page opened for com.good.game' is not a package name; no store page opened");
}

TEST(PackageNameTest, OnlyDottedNamesOfLettersDigitsAndUnderscores) {
    struct Case {
        std::string id;
        bool ok;
    };
    // A name needs at least two parts, none empty or starting with a digit. The last two cases
    // mark the length limit: "a." with 253 letters is 255 characters and passes, with 254 it is
    // 256 and fails.
    const Case cases[] = {{"com.cakeshop.game", true}, {"com.a_b.c9", true},      {"com", false},           {"x;rm -rf", false},
                          {"../..", false},           {"com..game", false},      {"com.9lives", false},    {".com.game", false},
                          {"com.game.", false},       {"com.ga me", false},      {"a." + std::string(254, 'b'), false},
                          {"a." + std::string(253, 'b'), true}};
    for (const Case& c : cases) EXPECT_EQ(IsPackageName(c.id), c.ok) << c.id;
}

}  // namespace
}  // namespace cs::testing
