// Scene files and scene loading: what a file builds, every kind of validation error, loading in
// the background with held activation, additive loads and objects kept across loads.
#include <gtest/gtest.h>

#include "tests/fixtures/behaviours/FixtureBehaviours.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs {
namespace {

using testing::EngineTest;
using testing::WriteFile;

// Drives a running engine through scene files and checks the nodes, components, references or
// error text that result. Tests that need scenes of their own make a temporary content folder,
// write JSON into it and call StartEngine on it; the others use the engine the base class already
// holds. A load puts its outcome in the return value or the async operation, and the reason for a
// refusal in lastLoadError, which later loads on the same engine share. Frames then moves the
// engine on before background work, touches or updates are checked. Deferred objects add a second
// stage, where SetActive does the building that the load left out.
TEST_F(EngineTest, FixtureSceneBuildsNodesComponentsAndReferences) {
    // ASSERT and not EXPECT, because the lines below dereference what the load built. The streamed
    // error shows which file and field stopped it.
    ASSERT_TRUE(engine->LoadScene("Fixture")) << engine->lastLoadError;
    Frames(1);
    ASSERT_EQ(engine->ActiveScene()->name, "Fixture");
    EXPECT_EQ(engine->ActiveScene()->buildIndex, 0);
    Node* box = engine->FindByName("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->Position().x, -3.0f);
    EXPECT_EQ(box->Get<SpriteRenderer>()->sprite.Name(), "box");
    auto* mover = box->Get<fixtures::Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->target, (Vec3{3, 2, 0}));
    // A template instance, inactive as the scene says, referenced by path.
    ASSERT_NE(mover->Marker, nullptr);
    EXPECT_EQ(mover->Marker->name, "Marker");
    EXPECT_FALSE(mover->Marker->ActiveSelf());
    EXPECT_NE(mover->Marker->Find("Dot"), nullptr);
    auto* counter = engine->FindByName("AddButton")->Get<fixtures::Counter>();
    // A component field holds the component itself, so this compares pointers: Label must be the
    // very Text that sits on Score.
    EXPECT_EQ(counter->Label, engine->FindByName("Score")->Get<Text>());
}

TEST_F(EngineTest, TemplateInstancesCanChangeFieldsOfTheirCopy) {
    const std::filesystem::path content = testing::MakeTempDir("set");
    // The new scene goes into a copy, which keeps the shared fixture folder unchanged and still
    // has the marker template at hand.
    std::filesystem::copy(testing::FixtureContent(), content, std::filesystem::copy_options::recursive);
    // In "set" the outer key is a path inside the instance, with "." for its root, and the inner
    // key is Class.field. A therefore gets 10 on the root's Spinner and 9 on Dot's SpriteRenderer,
    // while B sets nothing and shows the template's own values.
    WriteFile(content / "scenes" / "Set.json", R"({"nodes": [
        {"template": "marker", "name": "A", "set": {".": {"Spinner.degreesPerSecond": 10}, "Dot": {"SpriteRenderer.order": 9}}},
        {"template": "marker", "name": "B"}]})");
    StartEngine(content);
    ASSERT_TRUE(engine->LoadScene("Set")) << engine->lastLoadError;
    Frames(1);
    Node* a = engine->FindByName("A");
    Node* b = engine->FindByName("B");
    EXPECT_FLOAT_EQ(a->Get<fixtures::Spinner>()->degreesPerSecond, 10.0f);
    EXPECT_EQ(a->Find("Dot")->Get<SpriteRenderer>()->order, 9);
    EXPECT_FLOAT_EQ(b->Get<fixtures::Spinner>()->degreesPerSecond, 45.0f);  // the template itself is untouched
    EXPECT_EQ(b->Find("Dot")->Get<SpriteRenderer>()->order, 6);
}

TEST_F(EngineTest, UiRectanglesLayOutFromTheCanvas) {
    ASSERT_TRUE(engine->LoadScene("Fixture"));
    Frames(1);
    Node* score = engine->FindByName("Score");  // top centre, pivot at its top, 60 px down
    const Vec2 p = engine->ScreenPointOf(score);
    EXPECT_NEAR(p.x, 540.0f, 0.01f);
    // Screen y counts up from the bottom, so the top edge is 1920. The first 60 goes down to the
    // pivot at 1860, the second is half the rectangle's height and reaches its centre at 1800.
    EXPECT_NEAR(p.y, 1920.0f - 60.0f - 60.0f, 0.01f);
    // A button tapped at its centre reaches its action.
    Node* button = engine->FindByName("AddButton");
    EXPECT_EQ(engine->HitTest(engine->ScreenPointOf(button)), button);
    // A switched-off canvas takes no touches, like it shows nothing.
    engine->FindByName("Canvas")->Get<Canvas>()->SetEnabled(false);
    EXPECT_EQ(engine->HitTest(engine->ScreenPointOf(button)), nullptr);
    // The canvas has to be on again before the tap below, or the button would not be hit.
    engine->FindByName("Canvas")->Get<Canvas>()->SetEnabled(true);
    const Vec2 at = engine->ScreenPointOf(button);
    // Held in one frame and let go in the next at the same point: that makes one tap. A count of
    // exactly 1 shows that the action ran once, not on both the press and the release.
    FrameInput down{true, at, false};
    Frames(1, down);
    Frames(1, FrameInput{false, at, false});
    EXPECT_EQ(engine->Store().GetInt("Count"), 1);
}

TEST_F(EngineTest, BackgroundLoadHoldsActivationAtNinetyPercent) {
    auto op = engine->LoadSceneAsync("Fixture");
    // Cleared before the first frame runs, since the load could otherwise finish and activate
    // within the ten frames below.
    op->allowActivation = false;
    Frames(10);
    // With only activation left, progress stops at 0.9 and the load does not count as done. Its
    // objects cannot be found by name yet either, so half-ready content stays out of the game's
    // sight.
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(engine->FindByName("Box"), nullptr);
    op->allowActivation = true;
    // One frame is all that activation may take once it is allowed.
    Frames(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_NE(engine->FindByName("Box"), nullptr);
}

TEST_F(EngineTest, AdditiveLoadKeepsTheActiveSceneAndKeptObjectsSurviveReloads) {
    ASSERT_TRUE(engine->LoadScene("Fixture"));
    Frames(1);
    Node* keeper = engine->CreateNode("Keeper");
    // The kept node accounts for the third scene in the list below. DontDestroyOnLoad comes last
    // there, although Keeper was kept before Second was loaded.
    engine->KeepAcrossLoads(keeper);
    // The second argument makes the load additive; without it Fixture would be replaced and Box
    // would be gone.
    ASSERT_TRUE(engine->LoadScene("Second", true));
    Frames(1);
    std::vector<std::string> names;
    for (Scene* s : engine->LoadedScenes()) names.push_back(s->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Fixture", "Second", "DontDestroyOnLoad"}));
    EXPECT_NE(engine->FindByName("Box"), nullptr);
    EXPECT_NE(engine->FindByName("Sign"), nullptr);
    // The log is shared and may hold entries from the scenes already running. Clearing it here
    // leaves only what the replacing load causes.
    fixtures::LifecycleLog().clear();
    ASSERT_TRUE(engine->LoadScene(1));  // by build index: "Second", replacing both
    Frames(1);
    EXPECT_EQ(engine->FindByName("Box"), nullptr);
    // Compares the pointer, not just the name: the node must survive as it is, not be made again.
    EXPECT_EQ(engine->FindByName("Keeper"), keeper);
    // The whole list is compared, so a reversed order, a second teardown or an extra entry fails
    // too.
    EXPECT_EQ(fixtures::LifecycleLog(), (std::vector<std::string>{"AddButton.OnDisable", "AddButton.OnDestroy"}));
    // An index with no scene behind it is refused through the return value.
    EXPECT_FALSE(engine->LoadScene(7));
}

// One faulty scene. The text is written as Bad.json, and the load error must contain both
// `expected` and `file`; `what` only labels the row when a check fails.
struct BadFile {
    const char* what;
    const char* text;
    const char* expected;  // part of the message
    // Rows can leave this out when the fault lies in the scene itself. The template loop gives
    // loop.json, because the message must name the file that holds the fault, not the scene that
    // used it.
    const char* file = "Bad.json";  // the file the message names
};

// Adds nothing to EngineTest; it only gives the validation tests a suite name of their own.
class SceneValidationTest : public EngineTest {};

TEST_F(SceneValidationTest, EveryFaultNamesTheFileTheNodeAndTheField) {
    const std::filesystem::path content = testing::MakeTempDir("validation");
    // Without the recursive option, copy creates the folder and takes the files directly in it,
    // but no subfolders. The fixture's scenes are left out, as the test writes its own.
    std::filesystem::copy(testing::FixtureContent() / "art", content / "art");
    std::filesystem::copy(testing::FixtureContent() / "templates", content / "templates");
    // A template whose child is an instance of itself, so building it would never end unless the
    // loader notices the cycle. The child has no name and appears as 'Node', hence 'L/Node' in the
    // expected message.
    WriteFile(content / "templates" / "loop.json", R"({"root": {"name": "L", "children": [{"template": "loop"}]}})");
    StartEngine(content);
    // Messages give the node's path from the scene root and then Class.field, so B under A with a
    // bad step reads "node 'A/B', field 'Counter.step'". Two rows look alike but differ: 'steps'
    // does not exist on Counter, while 'count' does exist but may not be set from a file.
    const BadFile cases[] = {
        {"not json", "{nodes: ", "not valid JSON"},
        {"no nodes", R"({"objects": []})", "expected {\"nodes\""},
        {"unknown node key", R"({"nodes": [{"name": "A", "colour": 1}]})", "node 'A': unknown key 'colour'"},
        {"unknown class", R"({"nodes": [{"name": "A", "components": [{"type": "Nope"}]}]})", "node 'A', field 'Nope': unknown component class"},
        {"unknown field", R"({"nodes": [{"name": "A", "components": [{"type": "Counter", "steps": 2}]}]})",
         "node 'A', field 'Counter.steps': unknown field"},
        {"wrong type", R"({"nodes": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Counter", "step": "two"}]}]}]})",
         "node 'A/B', field 'Counter.step': expected a whole number"},
        {"state field", R"({"nodes": [{"name": "A", "components": [{"type": "Counter", "count": 3}]}]})",
         "field 'Counter.count': set by the game"},
        {"dangling path", R"({"nodes": [{"name": "A", "components": [{"type": "Mover", "Marker": "A/Missing"}]}]})",
         "node 'A', field 'Mover.Marker': no object at 'A/Missing'"},
        {"wrong component", R"({"nodes": [{"name": "A", "components": [{"type": "Counter", "Label": "A"}]}]})",
         "field 'Counter.Label': object 'A' has no Text"},
        {"unknown sprite", R"({"nodes": [{"name": "A", "components": [{"type": "SpriteRenderer", "sprite": "nope"}]}]})",
         "field 'SpriteRenderer.sprite': no sprite named 'nope'"},
        {"bad colour", R"({"nodes": [{"name": "A", "components": [{"type": "SpriteRenderer", "color": "#12"}]}]})",
         "field 'SpriteRenderer.color': expected a colour"},
        {"bad enum", R"({"nodes": [{"name": "A", "rect": {}, "components": [{"type": "Image", "imageType": "tiled"}]}]})",
         "field 'Image.imageType': expected one of simple|filled"},
        {"bad action", R"({"nodes": [{"name": "A", "components": [{"type": "Button", "onClick": [{"target": "A", "call": "Counter.Nope"}]}]}]})",
         "field 'Button.onClick': [0]: class 'Counter' has no method 'Nope'"},
        {"action target lacks class", R"({"nodes": [{"name": "A", "components": [{"type": "Button", "onClick": [{"target": "A", "call": "Counter.Increment"}]}]}]})",
         "action target 'A' has no Counter"},
        {"missing template", R"({"nodes": [{"template": "ghost", "name": "G"}]})", "no template named 'ghost'"},
        {"template loop", R"({"nodes": [{"template": "loop"}]})",
         "node 'L/Node', field 'template': the template 'loop' contains itself: loop -> loop", "loop.json"},
        {"set on a plain object", R"({"nodes": [{"name": "A", "set": {}}]})", "node 'A': \"set\" changes fields of a template instance"},
        {"set on a missing child", R"({"nodes": [{"template": "marker", "name": "M", "set": {"Nope": {"SpriteRenderer.order": 1}}}]})",
         "node 'M', field 'set': the template has no object 'Nope'"},
        {"set a missing class", R"({"nodes": [{"template": "marker", "name": "M", "set": {"Dot": {"Spinner.degreesPerSecond": 1}}}]})",
         "node 'M/Dot', field 'Spinner.degreesPerSecond': the object has no Spinner"},
        {"bad rect", R"({"nodes": [{"name": "A", "rect": {"pos": [1]}}]})", "node 'A', field 'rect.pos'"},
    };
    for (const BadFile& c : cases) {
        // The same file is overwritten for each row and loaded by the same engine, so the loader
        // must read it afresh every time. The checks are EXPECT, which lets the remaining rows run
        // after one has failed.
        WriteFile(content / "scenes" / "Bad.json", c.text);
        EXPECT_FALSE(engine->LoadScene("Bad")) << c.what;
        EXPECT_NE(engine->lastLoadError.find(c.expected), std::string::npos) << c.what << ": " << engine->lastLoadError;
        EXPECT_NE(engine->lastLoadError.find(c.file), std::string::npos) << c.what;
    }
    // A failed load leaves the game where it was and says so in the log.
    EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Logs, "scene load failed"));
    EXPECT_FALSE(engine->LoadScene("Absent"));
}

TEST_F(SceneValidationTest, RequiredReferencesMustBeSet) {
    // Neither art nor templates are copied, since the scene uses nothing but the Needy class.
    const std::filesystem::path content = testing::MakeTempDir("required");
    StartEngine(content);
    WriteFile(content / "scenes" / "Req.json", R"({"nodes": [{"name": "A", "components": [{"type": "Needy"}]}]})");
    EXPECT_FALSE(engine->LoadScene("Req"));
    EXPECT_NE(engine->lastLoadError.find("node 'A', field 'Needy.Target': required, but not set"), std::string::npos)
        << engine->lastLoadError;
    // Target now names A, the node that carries Needy itself; a reference to its own node counts
    // as set. The engine takes up the new text without a restart.
    WriteFile(content / "scenes" / "Req.json", R"({"nodes": [{"name": "A", "components": [{"type": "Needy", "Target": "A"}]}]})");
    EXPECT_TRUE(engine->LoadScene("Req")) << engine->lastLoadError;
}

}  // namespace
}  // namespace cs

namespace cs {
namespace {

TEST_F(EngineTest, BackdropCanvasesSitBelowTheWorldForTouchesAndNestedCanvasesTakeThem) {
    Node* cam = engine->CreateNode("Cam");
    cam->Add<Camera>();
    // Builds a canvas with a 400 x 400 image under it and returns the image, not the canvas,
    // because the image is the node HitTest reports. A null parent leaves the canvas without a
    // parent node.
    auto makeCanvas = [&](const char* name, bool behind, Node* parent) {
        Node* root = engine->CreateNode(name, parent);
        root->MakeUi();
        root->Add<Canvas>()->behindWorld = behind;
        Node* img = engine->CreateNode(std::string(name) + "Image", root);
        UiRect r;
        r.sizeDelta = {400, 400};
        img->MakeUi(r);
        img->Add<Image>();
        return img;
    };
    Node* backdrop = makeCanvas("Back", true, nullptr);
    Node* ball = engine->CreateNode("Ball");
    // Ball and camera stay where CreateNode puts them, which brings the circle under the centre of
    // the screen, over the backdrop's image.
    ball->Add<CircleCollider2D>()->radius = 1.0f;
    Frames(1);
    const Vec2 centre{540, 960};
    EXPECT_EQ(engine->HitTest(centre), ball);  // the world is above the backdrop
    // No frame runs between this and the next HitTest, so hiding the ball must take effect for
    // touches at once.
    ball->SetActive(false);
    EXPECT_EQ(engine->HitTest(centre), backdrop);
    Node* holder = engine->CreateNode("Screen");  // a canvas inside a world object
    Node* nested = makeCanvas("Nested", false, holder);
    Frames(1);
    // Both images now cover the centre, and the one whose canvas is not behind the world wins. The
    // ball is still hidden and plays no part here.
    EXPECT_EQ(engine->HitTest(centre), nested);
}

}  // namespace
}  // namespace cs

namespace cs {
namespace {

TEST_F(EngineTest, BackgroundLoadBuildsEveryRootEvenWhenTemplatesBuildMoreThanTheFileWrites) {
    // Template instances are one line in the file but several objects when built: the load must
    // wait for the last root object, not for a count of objects.
    const std::filesystem::path content = testing::MakeTempDir("async-templates");
    std::filesystem::copy(testing::FixtureContent(), content, std::filesystem::copy_options::recursive);
    std::string nodes;
    // Each entry can end in a comma because Last always follows. A marker builds two objects, its
    // root and Dot, so the file's 701 entries become 1,401 objects. Last needs M0 as its Target,
    // which ties the final root to the first.
    for (int i = 0; i < 700; ++i) nodes += R"({"template": "marker", "name": "M)" + std::to_string(i) + R"("},)";
    testing::WriteFile(content / "scenes" / "Many.json",
                       R"({"nodes": [)" + nodes + R"({"name": "Last", "components": [{"type": "Needy", "Target": "M0"}]}]})");
    StartEngine(content);
    auto op = engine->LoadSceneAsync("Many");
    // The limit of 30 frames makes a load that never finishes fail at the ASSERT below, not hang
    // the run.
    for (int i = 0; i < 30 && !op->IsDone(); ++i) {
        Frames(1);
        // Progress measured as objects built against entries written would pass 1 here, at up to
        // 1,401 / 701.
        EXPECT_LE(op->Progress(), 1.0f);
    }
    ASSERT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Failed()) << op->Error();
    EXPECT_NE(engine->FindByName("Last"), nullptr);
}

TEST_F(EngineTest, BackgroundLoadSpreadsOneBigRootOverFramesAndKeepsItWhole) {
    // One plain root holding many template instances (as the game scene's decoration screens
    // are): it is built a child at a time, never in one frame, and ends complete and in order,
    // with references into it resolved.
    const std::filesystem::path content = testing::MakeTempDir("async-big-root");
    std::filesystem::copy(testing::FixtureContent(), content, std::filesystem::copy_options::recursive);
    std::string children;
    // The comma goes before each entry except the first, because the list closes right after M1499
    // and JSON allows no trailing comma.
    for (int i = 0; i < 1500; ++i) children += std::string(i ? "," : "") + R"({"template": "marker", "name": "M)" + std::to_string(i) + R"("})";
    // Last points at the final child of Screens, so its required Target can be found only once the
    // big root is complete.
    testing::WriteFile(content / "scenes" / "BigRoot.json",
                       R"({"nodes": [{"name": "Screens", "children": [)" + children +
                           R"(]}, {"name": "Last", "components": [{"type": "Needy", "Target": "Screens/M1499"}]}]})");
    StartEngine(content);
    auto op = engine->LoadSceneAsync("BigRoot");
    int frames = 0;
    float lastProgress = 0.0f;
    while (!op->IsDone() && frames < 60) {
        Frames(1);
        ++frames;
        // Progress may stand still between frames but must not go back, even while one root is
        // being built piece by piece.
        EXPECT_GE(op->Progress(), lastProgress);
        lastProgress = op->Progress();
    }
    ASSERT_TRUE(op->IsDone());
    ASSERT_FALSE(op->Failed()) << op->Error();
    EXPECT_GE(frames, 5);  // 3,000 objects at 600 a frame: several frames, not one
    Node* screens = engine->FindByName("Screens");
    ASSERT_NE(screens, nullptr);
    // ASSERT, because the loop below reads children up to index 1499.
    ASSERT_EQ(screens->ChildCount(), 1500u);
    // First, middle and last child are sampled; each name must match its index, which shows that
    // building in slices keeps the file's order.
    for (size_t i : {0u, 700u, 1499u}) EXPECT_EQ(screens->Child(i)->name, "M" + std::to_string(i));
    // Children attached over several frames must belong to the same scene as their root.
    EXPECT_EQ(screens->Child(10)->GetScene(), screens->GetScene());
    EXPECT_NE(engine->FindByName("Last"), nullptr);
}

// A deferred object loads as a shell and is built where it stands when first shown: whatever named
// the shell names the built object, paths out of it reach the scene and paths inside it reach its
// own parts, and the "set" of its template instance applies.
TEST_F(EngineTest, DeferredObjectIsBuiltInItsShellWhenFirstShown) {
    const std::filesystem::path content = testing::MakeTempDir("deferred");
    std::filesystem::copy(testing::FixtureContent(), content, std::filesystem::copy_options::recursive);
    // Marker of Holder names the shell and has to resolve during the load. The two Needy targets
    // wait until A is built: Out reaches a node elsewhere in the scene, while In goes through A to
    // Dot, which does not exist before then. B stays hidden to show that building one shell leaves
    // the other alone.
    WriteFile(content / "scenes" / "Deferred.json", R"({"nodes": [
        {"name": "Holder", "components": [{"type": "Mover", "Marker": "Screens/A", "autoStart": false}]},
        {"name": "Target"},
        {"name": "Screens", "children": [
          {"template": "marker", "name": "A", "active": false, "deferred": true, "position": [2, 0],
           "set": {".": {"Spinner.degreesPerSecond": 10}},
           "children": [{"name": "Out", "components": [{"type": "Needy", "Target": "Target"}]},
                        {"name": "In", "components": [{"type": "Needy", "Target": "Screens/A/Dot"}]}]},
          {"template": "marker", "name": "B", "active": false, "deferred": true}]}]})");
    StartEngine(content);
    ASSERT_TRUE(engine->LoadScene("Deferred")) << engine->lastLoadError;
    Frames(1);
    Scene* scene = engine->ActiveScene();
    Node* a = scene->FindPath("Screens/A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->HasDeferredContent());
    // The file gives A two children and the template adds Dot, yet the shell has none of them, and
    // no components either.
    EXPECT_EQ(a->ChildCount(), 0u);
    EXPECT_TRUE(a->Components().empty());
    auto* mover = scene->FindPath("Holder")->Get<fixtures::Mover>();
    EXPECT_EQ(mover->Marker, a);

    // Building happens inside this call: the checks that follow run before any further frame.
    a->SetActive(true);
    EXPECT_FALSE(a->HasDeferredContent());
    // The content is built into the existing node, so pointers taken while it was a shell stay
    // good.
    EXPECT_EQ(mover->Marker, a);
    EXPECT_FLOAT_EQ(a->LocalPosition().x, 2.0f);
    ASSERT_NE(a->Get<fixtures::Spinner>(), nullptr);
    EXPECT_FLOAT_EQ(a->Get<fixtures::Spinner>()->degreesPerSecond, 10.0f);
    ASSERT_NE(a->Find("Dot"), nullptr);
    EXPECT_EQ(a->Find("Dot")->GetScene(), scene);
    EXPECT_EQ(a->Find("Out")->Get<fixtures::Needy>()->Target, scene->FindPath("Target"));
    EXPECT_EQ(a->Find("In")->Get<fixtures::Needy>()->Target, a->Find("Dot"));
    // Six frames make a tenth of a second, and 10 degrees a second gives 1 degree. With the
    // template's own 45 it would be 4.5, so this also shows that "set" reached the running
    // component.
    Frames(6);  // awake and updating: 10 degrees a second
    EXPECT_NEAR(a->LocalRotation(), 1.0f, 0.01f);
    // Hiding and showing again does not build twice; the one not shown was never built.
    a->SetActive(false);
    a->SetActive(true);
    // Three children are Dot from the template plus Out and In from the scene; a second build
    // would have added to them.
    EXPECT_EQ(a->ChildCount(), 3u);
    // Must come before the copy below, which builds B. Finding a shell by its path does not build
    // it.
    EXPECT_TRUE(scene->FindPath("Screens/B")->HasDeferredContent());
    EXPECT_EQ(engine->Instantiate(scene->FindPath("Screens/B"))->ChildCount(), 1u);  // a copy is whole
    // Instantiate built the source as well: B now has its own Dot, although it was never shown.
    EXPECT_EQ(scene->FindPath("Screens/B")->ChildCount(), 1u);
}

// One row of the parameterised test below: a faulty object and when its fault must come to light,
// at load or at build.
struct DeferredFault {
    // Becomes the last part of the test's name, so it must be unique among the rows and use only
    // letters, digits or underscores.
    const char* name;
    // JSON put in as a child of Screens. Rows that load must name the object S, since the test
    // looks it up as Screens/S.
    const char* object;  // the deferred object in Screens
    bool loads;          // the fault shows only when the object is built
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DeferredFault. Without it, a failure would print the row as raw bytes.
void PrintTo(const DeferredFault& f, std::ostream* os) { *os << f.name; }

// EngineTest is already a test fixture, so only the parameter interface is added to it.
class DeferredFaults : public EngineTest, public ::testing::WithParamInterface<DeferredFault> {};

TEST_P(DeferredFaults, AreReportedWithTheFileTheNodeAndTheField) {
    const std::filesystem::path content = testing::MakeTempDir("deferred-fault");
    std::filesystem::copy(testing::FixtureContent(), content, std::filesystem::copy_options::recursive);
    WriteFile(content / "scenes" / "Faulty.json",
              std::string(R"({"nodes": [{"name": "Screens", "children": [{"name": "Other"}, )") + GetParam().object + "]}]}");
    // Written for all rows but used only by InATemplate. Its child C asks to be deferred inside a
    // template, which the loader refuses.
    WriteFile(content / "templates" / "deferring.json", R"({"root": {"name": "R", "children": [{"name": "C", "deferred": true}]}})");
    StartEngine(content);
    const bool loaded = engine->LoadScene("Faulty");
    ASSERT_EQ(loaded, GetParam().loads) << engine->lastLoadError;
    if (loaded) {
        Frames(1);
        // Empty after a good load, so the message looked for at the end can only come from
        // building the shell.
        EXPECT_TRUE(engine->lastLoadError.empty());
        Node* shell = engine->ActiveScene()->FindPath("Screens/S");
        ASSERT_NE(shell, nullptr);
        shell->SetActive(true);
        // A failed build does not stop the activation: the object is shown, but with nothing in
        // it.
        EXPECT_TRUE(shell->ActiveInHierarchy());
        EXPECT_EQ(shell->ChildCount(), 0u);  // left empty, not half built
        EXPECT_TRUE(shell->Components().empty());
        EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Logs, "deferred object 'Screens/S' did not build"));
    }
    // Serves both kinds of row, because a refused load and a failed build leave their message in
    // the same place.
    EXPECT_NE(engine->lastLoadError.find(GetParam().message), std::string::npos) << engine->lastLoadError;
}

// BadPath and BadTemplate load well, as a shell's paths and template are looked up only when it is
// built. A "deferred" value of the wrong type, or one inside a template, is refused at load.
INSTANTIATE_TEST_SUITE_P(
    SceneFiles, DeferredFaults,
    ::testing::Values(
        DeferredFault{"BadPath", R"({"name": "S", "active": false, "deferred": true, "children": [{"name": "K", "components": [{"type": "Needy", "Target": "Screens/Nowhere"}]}]})",
                      true, "Faulty.json: node 'Screens/S/K', field 'Needy.Target': no object at 'Screens/Nowhere'"},
        DeferredFault{"BadTemplate", R"({"template": "nosuch", "name": "S", "active": false, "deferred": true, "children": [{"name": "K"}]})",
                      true, "Faulty.json: node 'Screens/S', field 'template': no template named 'nosuch'"},
        DeferredFault{"NotTrueOrFalse", R"({"name": "S", "deferred": "yes"})", false, "node 'Screens/S', field 'deferred': expected true or false"},
        DeferredFault{"InATemplate", R"({"template": "deferring", "name": "S"})", false,
                      "deferring.json: node 'R/C', field 'deferred': only objects of a scene file can be deferred"}),
    [](const ::testing::TestParamInfo<DeferredFault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cs
