// Content files written to do harm, built in a temporary content folder and loaded with the real
// scene loader: every one is refused with a message that names the file (and the object and field
// where it can), nothing throws, and the scene that was there stays. Also what the engine reads
// at start-up (the art folder, the sound recipes, the build list) and a paint surface on a sprite
// of absurd size.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "platform/render/PaintSurface.h"

namespace cs {
namespace {

namespace fs = std::filesystem;
using testing::EngineTest;
using testing::WriteFile;

struct ContentFile {
    std::string path;  // below the content folder
    std::string text;
};

struct HostileCase {
    std::string what;
    std::vector<ContentFile> files;  // the scene to load is always scenes/Bad.json
    std::vector<std::string> expected;  // each is part of the load error
};

// A scene object named `root` with `levels - 1` children named N below it, each inside the last.
std::string Tower(const std::string& root, int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += std::string(R"({"name": ")") + (i == 0 ? root : "N") + R"(", "children": [)";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

// The path of the object at `level` of such a tower: the first one past the depth limit.
std::string TowerPath(const std::string& root, int level) {
    std::string path = root;
    for (int i = 1; i < level; ++i) path += "/N";
    return path;
}

std::string Svg(const std::string& width, const std::string& height) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + width + R"(" height=")" + height +
           R"(" viewBox="0 0 10 10"><rect x="0" y="0" width="10" height="10" fill="#f00"/></svg>)";
}

// Templates fan_0 .. fan_9, each holding ten copies of the next: 10^10 objects if nothing stops it.
std::vector<ContentFile> FanOut() {
    std::vector<ContentFile> files;
    for (int k = 0; k < 9; ++k) {
        std::string children;
        for (int i = 0; i < 10; ++i) children += std::string(i ? ", " : "") + R"({"template": "fan_)" + std::to_string(k + 1) + "\"}";
        files.push_back({"templates/fan_" + std::to_string(k) + ".json", R"({"root": {"name": "F", "children": [)" + children + "]}}"});
    }
    files.push_back({"templates/fan_9.json", R"({"root": {"name": "Leaf"}})"});
    files.push_back({"scenes/Bad.json", R"({"nodes": [{"template": "fan_0", "name": "Fan"}]})"});
    return files;
}

const std::string kRecipes = R"({"sounds": [{"name": "pop", "duration": 0.1, "layers": [{"wave": "sine", "freq": 440}]}]})";

class HostileContentTest : public EngineTest {
protected:
    fs::path content;

    void SetUp() override {
        content = testing::MakeTempDir("hostile");
        EngineTest::SetUp();
    }
    void TearDown() override {
        EngineTest::TearDown();
        fs::remove_all(content);
    }
    // A fresh content folder with a scene that loads, the case's files, and an engine on it
    // that has loaded the good scene.
    void StartWith(const std::vector<ContentFile>& files) {
        fs::remove_all(content);
        WriteFile(content / "scenes" / "Good.json", R"({"nodes": [{"name": "Keep"}]})");
        WriteFile(content / "art" / "dot.svg", Svg("10", "10"));
        for (const ContentFile& f : files) WriteFile(content / f.path, f.text);
        StartEngine(content);
        ASSERT_TRUE(engine->LoadScene("Good")) << engine->lastLoadError;
        Frames(1);
    }
    void ExpectGoodSceneStays() {
        Frames(1);
        ASSERT_NE(engine->ActiveScene(), nullptr);
        EXPECT_EQ(engine->ActiveScene()->name, "Good");
        EXPECT_NE(engine->FindByName("Keep"), nullptr);
    }
};

TEST_F(HostileContentTest, EveryHarmfulFileIsALoadErrorThatSaysWhereAndTheSceneStays) {
    const std::string longName(251, 'x');
    std::string towerTemplate = R"({"root": )" + Tower("Top", 40) + "}";
    // 30 levels of scene, then a template instance whose own tower goes 40 further.
    std::string towerScene = Tower("T", 30);
    towerScene.insert(towerScene.find("[]") + 1, R"({"template": "tower", "name": "Up"})");
    const std::vector<HostileCase> cases = {
        {"1e999 in a scene file",
         {{"scenes/Bad.json", R"({"nodes": [{"name": "A", "position": [1e999, 0]}]})"}},
         {"scenes/Bad.json: line 1, column 39: the number 1e999 is too large"}},
        {"1e999 in a template file",
         {{"templates/t.json", "{\"root\": {\"name\": \"T\",\n  \"scale\": -1e999}}"},
          {"scenes/Bad.json", R"({"nodes": [{"template": "t"}]})"}},
         {"templates/t.json: line 2, column 12: the number -1e999 is too large"}},
        {"a number no float can hold",
         {{"scenes/Bad.json", R"({"nodes": [{"name": "A", "children": [{"name": "B", "rotation": 1e300}]}]})"}},
         {"scenes/Bad.json: node 'A/B', field 'rotation': the number 1e+300 is beyond the range of a float"}},
        {"a number no float can hold, in a component",
         {{"scenes/Bad.json", R"({"nodes": [{"name": "A", "components": [{"type": "SpriteRenderer", "color": [1, 1, 1e39]}]}]})"}},
         {"scenes/Bad.json: node 'A', field 'SpriteRenderer.color': the number 1e+39 is beyond the range of a float"}},
        {"a whole number no int can hold",
         {{"scenes/Bad.json", R"({"nodes": [{"name": "A", "components": [{"type": "SpriteRenderer", "order": 4294967296}]}]})"}},
         {"scenes/Bad.json: node 'A', field 'SpriteRenderer.order': expected a whole number from -2147483648 to 2147483647, not 4294967296"}},
        {"100,000 nested children",
         {{"scenes/Bad.json", R"({"nodes": [)" + Tower("T", 100'000) + "]}"}},
         {"scenes/Bad.json: node '" + TowerPath("T", kMaxNodeDepth + 1) + "': objects nest more than 64 deep"}},
        {"70 nested children",
         {{"scenes/Bad.json", R"({"nodes": [)" + Tower("T", 70) + "]}"}},
         {"scenes/Bad.json: node '" + TowerPath("T", kMaxNodeDepth + 1) + "': objects nest more than 64 deep"}},
        {"a tower that a template makes too tall",
         {{"templates/tower.json", towerTemplate}, {"scenes/Bad.json", R"({"nodes": [)" + towerScene + "]}"}},
         {"templates/tower.json: node '" + TowerPath("Top", kMaxNodeDepth + 1 - 30) +
          "': objects nest more than 64 deep (inside the templates tower)"}},
        {"a template name of 251 characters",
         {{"scenes/Bad.json", R"({"nodes": [{"name": "A", "children": [{"template": ")" + longName + R"("}]}]})"}},
         {"scenes/Bad.json: node 'A/Node', field 'template': no template can be named so: a name longer than 200 characters"}},
        {"a template name that leaves the templates folder",
         {{"scenes/Bad.json", R"({"nodes": [{"template": "up/../../scenes/Good"}]})"}},
         {"scenes/Bad.json: node 'Node', field 'template': no template can be named so: a name with a '/' in it"}},
        {"templates that fan out ten by ten", FanOut(),
         {"scenes/Bad.json: node 'Fan': builds more than 50000 objects (inside the templates fan_0 -> fan_1 -> "}},
        {"a template cycle of two",
         {{"templates/a.json", R"({"root": {"name": "A", "children": [{"template": "b"}]}})"},
          {"templates/b.json", R"({"root": {"name": "B", "children": [{"name": "Slot", "children": [{"template": "a"}]}]}})"},
          {"scenes/Bad.json", R"({"nodes": [{"name": "Holder", "children": [{"template": "a"}]}]})"}},
         {"templates/b.json: node 'B/Slot/Node', field 'template': the template 'a' contains itself: a -> b -> a"}},
        {"a truncated sounds.json",
         {{"sounds/sounds.json", kRecipes.substr(0, 40)},
          {"scenes/Bad.json", R"({"nodes": [{"name": "A", "components": [{"type": "SoundSource", "clip": "pop"}]}]})"}},
         {"scenes/Bad.json: node 'A', field 'SoundSource.clip': no sound named 'pop' (the sound recipes did not load: ",
          "sounds/sounds.json: cut short: the text ends (line 1, column 41) before the JSON is complete)"}},
        {"an SVG 1e39 wide",
         {{"art/wide.svg", Svg("1e39", "10")},
          {"scenes/Bad.json", R"({"nodes": [{"name": "A", "components": [{"type": "SpriteRenderer", "sprite": "wide"}]}]})"}},
         {"scenes/Bad.json: node 'A', field 'SpriteRenderer.sprite': no sprite named 'wide' (",
          "art/wide.svg: the width 1e39 is out of range (0.01 to 1000000000 px))"}},
        {"an SVG 1e-30 high",
         {{"art/flat.svg", Svg("10px", "1e-30px")},
          {"scenes/Bad.json", R"({"nodes": [{"name": "A", "components": [{"type": "SpriteRenderer", "sprite": "flat"}]}]})"}},
         {"no sprite named 'flat' (", "art/flat.svg: the height 1e-30 is out of range"}},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith(c.files);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(engine->LoadScene("Bad"));
        // Refused, not worked through: the fan-out would take hours and all the memory there is.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        for (const std::string& part : c.expected) EXPECT_NE(engine->lastLoadError.find(part), std::string::npos) << engine->lastLoadError;
        EXPECT_EQ(engine->lastLoadError.find(kUnexpectedFault), std::string::npos) << engine->lastLoadError;
        ExpectGoodSceneStays();
        // The same file in the background, as the game loads its next scene: refused the same way.
        auto op = engine->LoadSceneAsync("Bad");
        for (int i = 0; i < 200 && !op->IsDone(); ++i) Frames(1);
        EXPECT_TRUE(op->Failed());
        EXPECT_EQ(op->Error(), engine->lastLoadError);
        ExpectGoodSceneStays();
    }
}

TEST_F(HostileContentTest, SceneNamesNoFileCanHaveAreRefusedFromEveryPlace) {
    const std::string longName(251, 's');
    StartWith({{"scenes/build.json", R"({"scenes": [")" + longName + R"(", "Good"]})"}});
    for (const std::string& name : {longName, std::string("../scenes/Good"), std::string(".hidden"), std::string()}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(engine->LoadScene(name));
        EXPECT_NE(engine->lastLoadError.find("no scene can be named so: a"), std::string::npos) << engine->lastLoadError;
        ExpectGoodSceneStays();
    }
    EXPECT_NE(engine->lastLoadError.find("an empty name"), std::string::npos);
    EXPECT_FALSE(engine->LoadScene(0));  // the build list's first name
    EXPECT_NE(engine->lastLoadError.find("a name longer than 200 characters"), std::string::npos) << engine->lastLoadError;
    auto op = engine->LoadSceneAsync(longName);
    Frames(2);
    EXPECT_TRUE(op->Failed());
    EXPECT_NE(op->Error().find("a name longer than 200 characters"), std::string::npos) << op->Error();
    ExpectGoodSceneStays();
    EXPECT_TRUE(engine->LoadScene(1)) << engine->lastLoadError;
}

TEST_F(HostileContentTest, StartUpReportsBrokenArtRecipesAndBuildListsAndGoesOn) {
    std::vector<ContentFile> files = {
        {"scenes/build.json", R"({"scenes": ["Good", 1e999]})"},
        {"sounds/sounds.json", "[" + kRecipes.substr(11, kRecipes.size() - 13) + ", {\"name\": \"x\", \"gain\": 1e999}]"},
    };
    StartWith(files);
    fs::create_symlink("loop.svg", content / "art" / "loop.svg");  // a link to itself
    fs::create_directories(content / "art" / "deeper");
    fs::create_symlink("b.svg", content / "art" / "deeper" / "a.svg");
    fs::create_symlink("a.svg", content / "art" / "deeper" / "b.svg");
    fs::create_symlink("..", content / "art" / "deeper" / "up");  // a folder loop, not followed
    StartEngine(content);
    const auto& problems = engine->GetAssets().problems;
    auto reported = [&](const std::string& part) {
        for (const std::string& p : problems)
            if (p.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(reported("art/loop.svg: cannot be read (Too many levels of symbolic links)"));
    EXPECT_TRUE(reported("art/deeper/a.svg: cannot be read"));
    EXPECT_TRUE(reported("art/deeper/b.svg: cannot be read"));
    EXPECT_TRUE(reported("sounds/sounds.json: line 1, column "));
    EXPECT_TRUE(reported("the number 1e999 is too large"));
    EXPECT_NE(engine->GetAssets().FindSprite("dot"), nullptr);  // the rest of the art is there
    EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Logs, "scenes/build.json: line 1, column 21: the number 1e999 is too large"));
    // No build list: the good scene loads by name.
    EXPECT_TRUE(engine->BuildList().empty());
    EXPECT_TRUE(engine->LoadScene("Good")) << engine->lastLoadError;
    ExpectGoodSceneStays();
}

TEST_F(HostileContentTest, APaintSurfaceOnAHugeSpriteIsPaintedOnABoundedTexture) {
    const std::string huge = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1e8" height="5e7" viewBox="0 0 20 10">)"
                             R"(<rect x="0" y="0" width="20" height="10" fill="#f00"/></svg>)";
    StartWith({{"art/huge.svg", huge},
               {"scenes/Paint.json", R"({"nodes": [{"name": "Cake", "scale": 1e-4, "components": [
                    {"type": "SpriteRenderer", "sprite": "huge"}, {"type": "PaintSurface", "brushRadius": 10}]}]})"}});
    ASSERT_TRUE(engine->LoadScene("Paint")) << engine->lastLoadError;
    Frames(1);
    auto* surface = engine->FindByName("Cake")->Get<PaintSurface>();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->TextureWidth(), 2048);
    EXPECT_EQ(surface->TextureHeight(), 1024);  // the sprite's shape is kept
    EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Logs, "painted at most 2048 a side"));
    // The sprite shows 100 x 50 world units; a brush of 10 at its centre paints about 6 percent.
    surface->PaintAt({0.0f, 0.0f});
    EXPECT_NEAR(surface->Percentage(), 6.3f, 0.5f);
    surface->PaintStroke({-1e30f, 0.0f}, {1e30f, 0.0f});  // far away: no overflow, no hang
    surface->PaintAt({3e38f, -3e38f});
    for (float y : {-20.0f, -10.0f, 0.0f, 10.0f, 20.0f}) surface->PaintStroke({-60.0f, y}, {60.0f, y});
    EXPECT_NEAR(surface->Percentage(), 100.0f, 0.01f);
}

}  // namespace
}  // namespace cs
