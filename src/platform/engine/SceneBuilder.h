// Builds scenes and templates from their data files under content/ (our editor's output).
//
// A scene file is {"nodes": [NODE, ...]}; a template file (content/templates/NAME.json) is
// {"root": NODE}. A NODE is
//   {"name": "Oven", "tag": "", "active": true,
//    "position": [x, y] or [x, y, z], "scale": s or [sx, sy] or [sx, sy, sz], "rotation": degrees,
//    "rect": {"anchor": [x, y] | "anchorMin": [..], "anchorMax": [..], "pivot": [..], "pos": [..], "size": [..]},
//    "components": [{"type": "Image", "sprite": "oven_0", ...}, {"type": "OvenObj", "Needle": "Canvas/Oven/Needle"}],
//    "children": [NODE, ...]}
// or an instance of a template: {"template": "heart", ...} with name, tag, active, position,
// scale, rotation and rect of its own overriding the template root's, extra "children", and
// "set": {"child/path" (or "."): {"Type.field": value, ...}} changing fields of the copy's
// components (a sound's clip, a label's text) without copying the template.
// An object of the scene file itself (not of a template) may say "deferred": true: it is loaded as
// an empty shell with its name and active flag, and its components and children are built the
// first time it is shown, paths read then from the top of the file as always. The game scene's
// decoration screens are deferred: an order shows one of 33, so a load builds the other 32 for
// nothing. Fields that name the shell (the oven's list of screens) hold the same object before and
// after; a path into a shell that was never shown finds nothing. What a deferred object holds is
// checked when it is built (a failed build logs one line and leaves the shell empty), so the tests
// build every deferred object of the game's scenes.
// A component object holds its class ("type"), optionally "enabled", and its editor fields by name.
// References are paths from the top of their file: in a scene file the first name is a root
// object ("Canvas/Oven/Needle"); in a template, paths start below the template root ("." is the
// root itself). "template:NAME" names a template as an asset (what the game copies at run time).
//
// Loading validates everything: unknown keys, classes and fields, wrong value types, missing
// required references and paths that name no object fail the load with one message naming the
// file, the node and the field. Nothing a file holds makes the builder throw or crash: files are
// read with the bounds of JsonText.h, and the limits below cap what one file may build.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Fields.h"

namespace cs {

// What one scene file may build, far beyond our own content (the game scene nests 9 deep and
// builds 6,653 objects with every deferred screen built): a file past these is refused with a
// message, where templates that copy other templates ten times over would otherwise use up the
// memory, and a tower of children the stack. A deferred object's build has the same limits.
constexpr int kMaxNodeDepth = 64;
constexpr size_t kMaxSceneObjects = 50'000;

// Scene and template names become file names under content/: empty when `name` can be one, else
// why not (too long for a file name, a '/', a leading '.').
std::string CheckContentName(std::string_view name);

// Follows the file's name in the message of a load that failed on an exception rather than on a
// finding about the file: a fault of the builder's own, which tests and fuzzers look for.
constexpr const char* kUnexpectedFault = "unexpected fault while loading";

class Engine;
class Scene;
class Node;
class Assets;

// Parsed content files, kept for the whole run: the game scene is rebuilt for every order, and
// parsing its file again each time would be most of the cost of a reload. A file that changed on
// disk (size or time) is parsed again.
class ContentCache {
public:
    std::shared_ptr<const Json> Read(const std::filesystem::path& file, std::string& error);

private:
    struct Entry {
        std::filesystem::file_time_type time;
        uintmax_t size = 0;
        std::shared_ptr<const Json> doc;
    };
    std::map<std::string, Entry> entries_;
};

// What a deferred object is built from when it is first shown: its part of the parsed scene file
// (kept alive with the file) and where it sits in the file.
struct DeferredContent {
    std::shared_ptr<const Json> doc;
    const Json* node = nullptr;
    std::string file;
    std::string parentPath;
};

class SceneBuilder final : public LoadContext {
public:
    SceneBuilder(const Assets& assets, std::filesystem::path contentDir, ContentCache* cache = nullptr);
    ~SceneBuilder() override;

    // Step by step, so a background load can spread the work over frames.
    bool Begin(const std::filesystem::path& file, std::string sceneName, std::string& error);
    // Builds root objects until about `budget` nodes were made; true when every root is built.
    bool BuildSome(size_t budget, std::string& error);
    // Resolves references and checks requirements; hands over the finished scene.
    std::unique_ptr<Scene> Finish(std::string& error);
    // Every root object of the file is built (Finish may follow).
    bool AllBuilt() const { return doc_ && nextRoot_ >= (*doc_)["nodes"].size(); }
    // Objects the file writes out; template instances count once here but build many, so
    // BuiltNodes can pass it: a progress figure, not a test for being done.
    size_t TotalNodes() const { return totalNodes_; }
    size_t BuiltNodes() const { return builtNodes_; }
    // The load failed on an exception (its message begins with kUnexpectedFault), not on a
    // finding about the file: a fault of the builder's own.
    bool FailedUnexpectedly() const { return unexpectedFault_; }

    // The whole thing at once.
    std::unique_ptr<Scene> BuildFile(const std::filesystem::path& file, std::string sceneName, std::string& error);

    // Builds a deferred shell's contents into it, inside a scene that is loaded: references are
    // resolved against that scene. On failure the shell stays empty and `error` says why.
    bool BuildDeferred(Scene& scene, Node& shell, std::string& error);

    // LoadContext
    void ResolveLater(std::string path, std::function<std::string(Node*)> assign) override;
    void CheckLater(std::function<std::string()> check) override;
    const SpriteAsset* FindSprite(std::string_view name) const override;
    const ClipAsset* FindClip(std::string_view name) const override;
    std::string WhyNoSprite(std::string_view name) const override;
    std::string WhyNoClip(std::string_view name) const override;
    void ShowText(std::string& text) override;

private:
    struct Deferred {
        std::string file;
        std::string nodePath;
        std::string field;
        Node* base = nullptr;  // nullptr: from the scene's roots
        std::string path;
        std::function<std::string(Node*)> assign;
    };
    struct Check {
        std::string file;
        std::string nodePath;
        std::string field;
        std::function<std::string()> check;
    };
    struct Frame {  // where the loader is: which file and which template root paths start from
        std::string file;
        Node* base = nullptr;
        std::string basePath;
    };

    bool BeginUnguarded(const std::filesystem::path& file, std::string sceneName, std::string& error);
    bool BuildSomeUnguarded(size_t budget, std::string& error);
    std::unique_ptr<Scene> FinishUnguarded(std::string& error);
    bool BuildDeferredUnguarded(Scene& scene, Node& shell, std::string& error);
    bool ResolveAndCheck(std::string& error);
    Scene* Target() const;
    template <class F> auto Guarded(std::string& error, F&& step) -> decltype(step());
    std::unique_ptr<Node> BuildNode(const Json& j, Node* parent, const std::string& parentPath, int depth, std::string& error,
                                    bool withChildren = true);
    bool ApplyNodeKeys(Node& n, const Json& j, const std::string& path, bool templateInstance, std::string& error);
    bool ApplyOverrides(Node& instance, const Json& set, const std::string& path, std::string& error);
    bool BuildComponents(Node& n, const Json& list, const std::string& path, std::string& error);
    std::unique_ptr<Node> BuildTemplate(const std::string& name, Node* parent, int depth, std::string& error);
    Node* TemplateAsset(const std::string& name, std::string& error);
    Node* ResolvePath(const Deferred& d) const;
    std::string Where(const std::string& nodePath, const std::string& field) const;
    static size_t CountNodes(const Json& j);

    const Assets& assets_;
    std::filesystem::path contentDir_;
    std::unique_ptr<Scene> scene_;
    Scene* live_ = nullptr;              // the loaded scene a deferred object is built into
    const Json* expanding_ = nullptr;    // the deferred object being built (not a shell again)
    ContentCache* cache_ = nullptr;
    ContentCache ownCache_;
    std::shared_ptr<const Json> doc_;
    size_t nextRoot_ = 0;
    // A plain root with children is built a child at a time, so that a big root (the game
    // scene's decoration screens) spreads over several budgets instead of one long frame.
    Node* openRoot_ = nullptr;
    std::string openRootPath_;
    size_t nextChild_ = 0;
    size_t totalNodes_ = 0;
    size_t builtNodes_ = 0;
    bool unexpectedFault_ = false;
    std::vector<Frame> frames_;
    std::string currentNodePath_;
    std::string sceneNodePath_;  // the object of the scene file itself that is being built
    std::string currentField_;
    std::vector<Deferred> deferred_;
    std::vector<Check> checks_;
    std::vector<std::pair<Component*, std::string>> requiredChecks_;  // component, node path
    std::map<std::string, Node*> templateAssets_;
    std::map<std::string, std::string> templateAssetErrors_;  // why a "template:NAME" did not build
    std::vector<std::string> templateChain_;                   // the templates being built, outermost first
    std::map<std::string, std::shared_ptr<const Json>> templateDocs_;
};

}  // namespace cs
