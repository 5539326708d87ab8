// Every label's text fits its box in every language: the played scenes (with everything they
// defer) and the screens the code builds (the grown-up gate, the advert screens, the toast and the
// notice strips, the card that says where a shared picture went) are built in each language, and each label is measured in the renderer's fonts
// at its size on the reference screen (1080 x 1920, where one reference pixel is one pixel). A
// label fits when no word is wider than its box (the renderer would break it) and its lines are no
// taller than its box, or than the English lines where the English already stands out of it (a
// hint in its bubble is laid out so), at three screen sizes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "platform/ads/HouseNetwork.h"
#include "platform/device/Device.h"
#include "platform/device/ShareSheet.h"
#include "platform/device/UrlOpener.h"
#include "platform/engine/Components.h"
#include "platform/engine/ScreenNotice.h"
#include "platform/render/TextMeasure.h"
#include "platform/services/Language.h"
#include "platform/store/detail/StoreFile.h"
#include "tests/platform/EngineTestSupport.h"
#include "tests/support/PoFile.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

// What else a label shows besides its text as loaded: the game sets these on it as it plays.
const std::map<std::string, std::vector<std::string>>& OtherTexts() {
    static const std::map<std::string, std::vector<std::string>> other = {
        {"On", {"Off", "Off: set by the installer"}},
        {"Bake the cherry cake!", {"A shiny new oven!", "A new friend is hungry!", "Try the chocolate tower!", "The oven of the stars!", "Who wants cake?"}},
        {"A shiny new oven!", {"Bake the cherry cake!", "A new friend is hungry!", "Try the chocolate tower!", "The oven of the stars!", "Who wants cake?"}},
        {"A new friend is hungry!", {"Bake the cherry cake!", "A shiny new oven!", "Try the chocolate tower!", "The oven of the stars!", "Who wants cake?"}},
        {"Try the chocolate tower!", {"Bake the cherry cake!", "A shiny new oven!", "A new friend is hungry!", "The oven of the stars!", "Who wants cake?"}},
        {"The oven of the stars!", {"Bake the cherry cake!", "A shiny new oven!", "A new friend is hungry!", "Try the chocolate tower!", "Who wants cake?"}},
        {"Who wants cake?", {"Bake the cherry cake!", "A shiny new oven!", "A new friend is hungry!", "Try the chocolate tower!", "The oven of the stars!"}},
        {"Reward in {} s", {"Reward earned!"}},
        {"Sorry,No Video Available", {"Sorry,No Internet Connection", "No, Network Available", "Saved to Pictures"}},
        {"Tap the button!", {"{} cakes baked!"}},
        {storedetail::kNoticeCannotRead, {storedetail::kNoticeCannotSave}},
    };
    return other;
}

struct Label {
    std::string where;  // scene and object path
    std::string text;   // as shown
    bool bold = true;
    int px = 0;         // its font size
    Vec2 box{};
};

std::string PathOf(const Node* n) {
    std::string path = n->name;
    for (const Node* p = n->Parent(); p; p = p->Parent()) path = p->name + "/" + path;
    return path;
}

void CollectLabels(const Node* n, const std::string& scene, std::vector<Label>& out) {
    for (const auto& c : n->Components())
        if (const auto* t = dynamic_cast<const Text*>(c.get()); t && HasWords(t->text))
            out.push_back({scene + ": " + PathOf(n), t->text, t->bold, static_cast<int>(std::lround(t->fontSize)), n->RectSize()});
    for (const auto& child : n->Children()) CollectLabels(child.get(), scene, out);
}

// Every label of the played scenes and the code's screens, in the language in use, with the
// English text each one shows (looked up by the object's place, built once in English first).
class Screens {
public:
    explicit Screens(const std::string& lang) {
        SetUpLanguage(lang, true, fs::path(CAKESHOP_BUILD_DIR) / "locale");
        EngineConfig config;
        config.contentDir = CAKESHOP_SOURCE_CONTENT;
        config.headless = true;
        dataDir = testing::MakeTempDir("text-fit-" + lang);
        config.dataDir = dataDir;  // its Pictures folder takes the shared picture
        config.clock = std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 0});
        engine = std::make_unique<Engine>(config);
        for (int i = 0; !engine->SceneNameOf(i).empty(); ++i) {
            const std::string name = engine->SceneNameOf(i);
            EXPECT_TRUE(engine->LoadScene(name)) << engine->lastLoadError;
            Frames(2);
            std::function<void(Node*)> build = [&](Node* n) {
                if (n->HasDeferredContent()) engine->BuildDeferredContent(n);
                for (const auto& c : n->Children()) build(c.get());
            };
            for (const auto& root : engine->ActiveScene()->Roots()) build(root.get());
            Frames(1);
            for (const auto& root : engine->ActiveScene()->Roots()) CollectLabels(root.get(), name, labels);
        }
        // The code's own screens, over the last scene.
        UrlOpener::Open("https://cakeshop.example/privacy");
        ShowScreenNotice(*engine, storedetail::kNoticeCannotRead);
        ShareRequest share;
        testing::WriteFile(dataDir / "cake.png", "a picture");
        share.AddFile(dataDir / "cake.png");
        share.Share();  // the card that says where it went, and its toast, replaced by the next
        Toast::Show(Tr("Sorry,No Video Available"), Toast::Length::Long, "toast_no_video");
        auto& house = engine->Facility<ads::HouseNetwork>();
        std::string why;
        EXPECT_TRUE(house.Preview(ads::HouseNetworkId::Second, ads::HouseFormat::Banner, why)) << why;
        EXPECT_TRUE(house.Preview(ads::HouseNetworkId::Mediation, ads::HouseFormat::Rewarded, why)) << why;
        Seconds(2.0f);
        CollectCode();
        // The big banner in the place of the banner, and the other notice.
        EXPECT_TRUE(house.Preview(ads::HouseNetworkId::Second, ads::HouseFormat::BigBanner, why)) << why;
        Seconds(2.0f);
        CollectCode("big ");
    }
    void CollectCode(const std::string& tag = {}) {
        for (Scene* scene : engine->LoadedScenes())
            for (const auto& root : scene->Roots())
                if (root->Get<Canvas>() || root->Rect()) CollectLabels(root.get(), tag + "code", labels);
    }
    ~Screens() {
        engine.reset();
        fs::remove_all(dataDir);
        SetUpLanguage("", true, fs::path(CAKESHOP_BUILD_DIR) / "locale");
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame({}, 1.0f / 60.0f);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f)); }

    fs::path dataDir;
    std::unique_ptr<Engine> engine;
    std::vector<Label> labels;
};

// The screen heights it is measured at, over the reference's: the reference (a phone), the
// window's default (540 x 960) and the screenshots' (360 x 640). Glyphs do not scale evenly, so a
// text that just fits at one size may not at another.
constexpr float kScreenScales[] = {1.0f, 0.5f, 1.0f / 3.0f};

TEST(TextFitTest, EveryLabelFitsItsBoxInEveryLanguage) {
    TextMeasure measure;
    ASSERT_TRUE(measure.Ready());
    // The English first: each place's own text and how tall it stands.
    std::map<std::string, std::pair<std::string, int>> english;  // where -> text, height
    {
        Screens en("en");
        ASSERT_GT(en.labels.size(), 80u);
        for (const Label& l : en.labels) {
            const auto e = measure.Measure(l.text, l.bold, l.px, static_cast<int>(std::lround(l.box.x)));
            english[l.where] = {l.text, e.height};
        }
        for (const char* where : {"code: HouseAds/Fullscreen/Countdown", "code: ParentalGate/Sheet/Label", "code: ScreenNotice/Strip/Text", "code: HouseAds/Banner 1/Headline", "code: ShareSaved/Sheet/OpenFolder/Label"})
            EXPECT_TRUE(std::any_of(en.labels.begin(), en.labels.end(), [&](const Label& l) { return l.where.rfind(where, 0) == 0; }))
                << where << " was not built";
    }
    for (const std::string& lang : testing::ShippedLanguages()) {
        Screens screens(lang);
        int checked = 0;
        for (const Label& l : screens.labels) {
            auto it = english.find(l.where);
            if (it == english.end()) continue;
            std::vector<std::pair<std::string, std::string>> shows = {{it->second.first, l.text}};
            if (auto other = OtherTexts().find(it->second.first); other != OtherTexts().end())
                for (const std::string& o : other->second) shows.push_back({o, o == "{} cakes baked!" ? TrN("{} cake baked!", "{} cakes baked!", 15) : TrArg(o.c_str(), "15")});
            for (const auto& [source, shown] : shows)
                for (float scale : kScreenScales) {
                    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(l.px) * scale)));
                    const int wrap = std::max(1, static_cast<int>(std::lround(l.box.x * scale)));
                    const auto e = measure.Measure(shown, l.bold, px, wrap);
                    const auto en = measure.Measure(source, l.bold, px, wrap);
                    const int tallest = std::max(static_cast<int>(std::ceil(l.box.y * scale)), en.height);
                    const std::string at = lang + " at " + std::to_string(static_cast<int>(std::lround(1920 * scale))) + " px high, " + l.where;
                    EXPECT_LE(e.widestWord, wrap) << at << ": a word of \"" << shown << "\" is wider than its box (" << e.widestWord << " > " << wrap << " px)";
                    EXPECT_LE(e.height, tallest) << at << ": \"" << shown << "\" stands " << e.height << " px tall in a box of " << l.box.y * scale
                                                 << " px (English: " << en.height << ")";
                    ++checked;
                }
        }
        EXPECT_GT(checked, 80) << lang;
    }
}

}  // namespace
}  // namespace cs
