// Scene and template files to node trees; see SceneBuilder.h.
#include "platform/engine/SceneBuilder.h"

#include <algorithm>
#include <optional>

#include "platform/engine/Assets.h"
#include "platform/engine/Engine.h"
#include "platform/engine/JsonText.h"
#include "platform/engine/Node.h"

namespace cs {

namespace {
// Turns JSON scene and template files into node trees, with each failure reported as a text that
// names the file, the object and usually the field. Begin reads the document, BuildSome makes the
// nodes in portions, and Finish settles what had to wait and hands the scene over; BuildDeferred
// later fills one shell node of a live scene in the same way. BuildNode does the recursive work,
// and a template pushes a frame so that messages and reference paths belong to its own file.
// References and checks met while fields load are queued, because their targets may not exist
// until the whole tree does.
constexpr int kMaxTemplateDepth = 16;

// The path of the first object of a document that lies deeper than objects may nest, if any.
// Walks a document cut off by ParseJsonShallow, so the walk itself stays shallow.
std::optional<std::string> TooDeepNode(const Json& node, const std::string& parentPath, int level) {
    // Depth first, in document order, with the level checked before the children are visited. The
    // caller starts a root at level 1, so an object at level kMaxNodeDepth still passes and its
    // child is the one reported. An object without a usable name appears as "Node", as it does in
    // BuildNode, so both give the same path.
    if (!node.is_object()) return std::nullopt;
    const auto name = node.find("name");
    const std::string path = (parentPath.empty() ? "" : parentPath + "/") +
                             (name != node.end() && name->is_string() ? name->get<std::string>() : std::string("Node"));
    if (level > kMaxNodeDepth) return path;
    const auto children = node.find("children");
    if (children == node.end() || !children->is_array()) return std::nullopt;
    for (const Json& child : *children)
        if (auto deep = TooDeepNode(child, path, level + 1)) return deep;
    return std::nullopt;
}

std::string TooDeepMessage() { return "objects nest more than " + std::to_string(kMaxNodeDepth) + " deep"; }

// A scene or template file. One nested too deeply to parse is most likely a tower of children:
// then the message names the object where the tower passes the limit, as the builder would.
bool ReadContentFile(const std::filesystem::path& file, Json& out, std::string& error) {
    // The parser's own reason is set as the error first and replaced only if an object past the
    // limit is found. A document that nests too deeply somewhere else, such as inside a field
    // value, therefore keeps the parser's message.
    std::string text, reason;
    if (!ReadTextFile(file, text, error)) return false;
    if (ParseJsonText(text, out, reason)) return true;
    error = file.string() + ": " + reason;
    if (NestsDeeperThan(text)) {
        const Json shallow = ParseJsonShallow(text);
        // These point into `shallow`, which must outlive the loop below. Scene files keep their
        // objects under "nodes" and templates under "root"; this function reads both kinds, so it
        // looks for both keys.
        std::vector<const Json*> roots;
        if (shallow.is_object() && shallow.contains("nodes") && shallow["nodes"].is_array())
            for (const Json& root : shallow["nodes"]) roots.push_back(&root);
        if (shallow.is_object() && shallow.contains("root")) roots.push_back(&shallow["root"]);
        for (const Json* root : roots)
            if (auto deep = TooDeepNode(*root, "", 1)) {
                error = file.string() + ": node '" + *deep + "': " + TooDeepMessage();
                break;
            }
    }
    return false;
}

// How many levels down a new child of `parent` sits (a root is level 1).
int LevelBelow(const Node* parent) {
    // Counts the parent and all its ancestors: no parent gives 1, a root as parent gives 2. It
    // relies on parent_ being set before a node's children are built, and since a template
    // instance is built with its real parent, levels inside templates add to those around them.
    int level = 1;
    for (const Node* p = parent; p; p = p->Parent()) ++level;
    return level;
}

// Joins the names for a message: {"A", "B"} with last "A" gives "A -> B -> A". An empty `last`
// adds nothing.
std::string Chain(const std::vector<std::string>& names, const std::string& last = {}) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : " -> ") + n;
    if (!last.empty()) text += (text.empty() ? "" : " -> ") + last;
    return text;
}

// Any key of an object that is not listed here is an error, so a misspelt key stops the load
// instead of being ignored. A new key has to be added here and also handled in ApplyNodeKeys or
// BuildNode.
const char* const kNodeKeys[] = {"name", "tag", "active", "position", "scale", "rotation", "rect", "components", "children", "template", "set", "deferred"};
const char* const kRectKeys[] = {"anchor", "anchorMin", "anchorMax", "pivot", "pos", "size"};

template <size_t N> bool OneOf(const std::string& key, const char* const (&list)[N]) {
    for (const char* k : list)
        if (key == k) return true;
    return false;
}

// Most file systems allow 255 bytes a name; ".json" and some room for ".corrupt-N" style
// neighbours come off that.
constexpr size_t kMaxContentNameBytes = 200;
}  // namespace

// Returns the reason a name is refused, worded to follow another phrase, or an empty text if it
// can be used. The empty name goes first because front() needs at least one character. The limit
// is inclusive and counts bytes: 200 pass, 201 do not, and a letter that takes two bytes in UTF-8
// counts twice.
std::string CheckContentName(std::string_view name) {
    if (name.empty()) return "an empty name";
    if (name.size() > kMaxContentNameBytes)
        return "a name longer than " + std::to_string(kMaxContentNameBytes) + " characters";
    if (name.front() == '.') return "a name that begins with '.'";
    for (char c : name) {
        if (c == '/' || c == '\\') return "a name with a '" + std::string(1, c) + "' in it (names are plain file names)";
        if (c == '\0') return "a name with a zero byte in it";
    }
    return {};
}

// Returns the kept document while both the write time and the size of the file are unchanged, and
// reads the file again otherwise. Replacing an entry does not disturb builders or deferred shells
// that still hold the old document, since they share its ownership. A failed read is not stored,
// so the next call tries again.
std::shared_ptr<const Json> ContentCache::Read(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    // Taken before the content is read. If the file changes in between, the entry carries the
    // older time and the next call sees a difference and reloads; taken afterwards, old content
    // could be stored under the new time. If either query fails, the file is still read but not
    // cached.
    const auto time = std::filesystem::last_write_time(file, ec);
    const uintmax_t size = ec ? 0 : std::filesystem::file_size(file, ec);
    const std::string key = file.string();
    if (!ec) {
        auto it = entries_.find(key);
        if (it != entries_.end() && it->second.time == time && it->second.size == size) return it->second.doc;
    }
    auto doc = std::make_shared<Json>();
    if (!ReadContentFile(file, *doc, error)) return nullptr;
    if (!ec) entries_[key] = Entry{time, size, doc};
    return doc;
}

// Without a cache from the caller the builder uses its own, so cache_ is never null. A cache
// passed in is held by pointer and must outlive the builder.
SceneBuilder::SceneBuilder(const Assets& assets, std::filesystem::path contentDir, ContentCache* cache)
    : assets_(assets), contentDir_(std::move(contentDir)), cache_(cache ? cache : &ownCache_) {}

SceneBuilder::~SceneBuilder() = default;

// Names the innermost frame's file, so a mistake inside a template is reported against the
// template's file and not the scene that uses it.
std::string SceneBuilder::Where(const std::string& nodePath, const std::string& field) const {
    std::string w = (frames_.empty() ? std::string("?") : frames_.back().file) + ": node '" + nodePath + "'";
    if (!field.empty()) w += ", field '" + field + "'";
    return w;
}

// Counts the objects written in the document, this one included. A template instance counts as one
// plus the children listed beside it; what the template itself brings is not included.
size_t SceneBuilder::CountNodes(const Json& j) {
    size_t n = 1;
    if (j.is_object() && j.contains("children") && j["children"].is_array())
        for (const Json& c : j["children"]) n += CountNodes(c);
    return n;
}

// Nothing in a file should reach these, but a load must never end the game: any exception from the
// builder becomes the load's error, marked so that tests and fuzzers can tell it from a message.
template <class F> auto SceneBuilder::Guarded(std::string& error, F&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const std::exception& e) {
        unexpectedFault_ = true;
        error = (frames_.empty() ? std::string("?") : frames_.front().file) + ": " + kUnexpectedFault + " (" + e.what() + ")";
    }
    // An empty result is the same sign of failure the steps use themselves: false for a bool, null
    // for a scene pointer.
    return {};
}

bool SceneBuilder::Begin(const std::filesystem::path& file, std::string sceneName, std::string& error) {
    return Guarded(error, [&] { return BeginUnguarded(file, std::move(sceneName), error); });
}

bool SceneBuilder::BuildSome(size_t budget, std::string& error) {
    return Guarded(error, [&] { return BuildSomeUnguarded(budget, error); });
}

std::unique_ptr<Scene> SceneBuilder::Finish(std::string& error) {
    return Guarded(error, [&] { return FinishUnguarded(error); });
}

bool SceneBuilder::BeginUnguarded(const std::filesystem::path& file, std::string sceneName, std::string& error) {
    frames_.clear();
    // The scene file's frame stays at the bottom until the next Begin or BuildDeferred. Its base
    // is null, which makes ResolvePath look paths up from the scene's roots. A frame count of 1 is
    // also how BuildNode knows that an object comes from the scene file.
    frames_.push_back({file.string(), nullptr, {}});
    // Held as a member because BuildSome comes back to it across calls and deferred shells keep
    // pointers to objects inside it.
    doc_ = cache_->Read(file, error);
    if (!doc_) return false;
    const Json& doc = *doc_;
    if (!doc.is_object() || !doc.contains("nodes") || !doc["nodes"].is_array()) {
        error = file.string() + ": expected {\"nodes\": [...]}";
        return false;
    }
    for (const auto& [key, value] : doc.items())
        if (key != "nodes") {
            error = file.string() + ": unknown key '" + key + "'";
            return false;
        }
    scene_ = std::make_unique<Scene>();
    scene_->name = std::move(sceneName);
    scene_->file = file.string();
    nextRoot_ = 0;
    openRoot_ = nullptr;
    nextChild_ = 0;
    builtNodes_ = 0;
    totalNodes_ = 0;
    for (const Json& root : doc["nodes"]) totalNodes_ += CountNodes(root);
    return true;
}

namespace {
// A root with several children can be spread over many BuildSome calls, one child at a time. With
// one child or none there is nothing to spread, and a template instance is built whole.
bool SplitsIntoChildren(const Json& j) {
    return j.is_object() && !j.contains("template") && j.contains("children") && j["children"].is_array() &&
           j["children"].size() > 1;
}
}  // namespace

// Begin must have succeeded first. The budget counts objects built in this call and is looked at
// only between units, a unit being a root or one child of an open root. A child with 50 objects
// below it is finished even with a budget of 1, and a budget of 0 builds nothing. True means no
// error, not that all roots are done. After a failure the build must be dropped, since queued
// entries may point at nodes that were freed with it.
bool SceneBuilder::BuildSomeUnguarded(size_t budget, std::string& error) {
    const Json& roots = (*doc_)["nodes"];
    const size_t start = builtNodes_;
    // BuildNode leaves scene_ unset, so each finished unit is walked once here before it joins the
    // tree.
    std::function<void(Node*)> setScene = [&](Node* n) {
        n->scene_ = scene_.get();
        for (const auto& c : n->children_) setScene(c.get());
    };
    while (nextRoot_ < roots.size() && builtNodes_ - start < budget) {
        const Json& j = roots[nextRoot_];
        // A split root is already in the scene, without its children. Each pass adds one: with 3
        // children, nextChild_ goes from 0 to 3 over three passes, and only then does nextRoot_
        // move on. The raw openRoot_ pointer stays valid because roots_ owns the node through a
        // unique_ptr, and moving that does not move the node.
        if (openRoot_) {
            const Json& children = j["children"];
            std::unique_ptr<Node> child = BuildNode(children[nextChild_], openRoot_, openRootPath_, 0, error);
            if (!child) return false;
            setScene(child.get());
            openRoot_->children_.push_back(std::move(child));
            if (++nextChild_ >= children.size()) {
                openRoot_ = nullptr;
                ++nextRoot_;
            }
            continue;
        }
        const bool split = SplitsIntoChildren(j);
        std::unique_ptr<Node> root = BuildNode(j, nullptr, "", 0, error, !split);
        if (!root) return false;
        setScene(root.get());
        if (split) {
            openRoot_ = root.get();
            openRootPath_ = root->name;
            nextChild_ = 0;
        } else {
            ++nextRoot_;
        }
        scene_->roots_.push_back(std::move(root));
    }
    return true;
}

// Call it after BuildSome has gone through all roots, as references to objects not built yet would
// not be found. On success the scene moves to the caller and the builder no longer has one.
std::unique_ptr<Scene> SceneBuilder::FinishUnguarded(std::string& error) {
    if (!ResolveAndCheck(error)) return nullptr;
    return std::move(scene_);
}

// The scene being built comes first; without one it is the live scene that BuildDeferred fills.
// References and template assets go through here, so both kinds of build share the same code.
Scene* SceneBuilder::Target() const { return scene_ ? scene_.get() : live_; }

bool SceneBuilder::BuildDeferred(Scene& scene, Node& shell, std::string& error) {
    const bool built = Guarded(error, [&] { return BuildDeferredUnguarded(scene, shell, error); });
    if (!built) {
        // Nothing of a failed build has woken yet: the shell is left empty rather than half made.
        shell.components_.clear();
        shell.children_.clear();
    }
    return built;
}

bool SceneBuilder::BuildDeferredUnguarded(Scene& scene, Node& shell, std::string& error) {
    // Taking the content off the shell means it is built at most once: a second call finds nothing
    // and returns true. The local pointer also keeps the JSON document alive for the rest of the
    // function.
    const std::shared_ptr<const DeferredContent> what = std::move(shell.deferred_);
    if (!what || !what->node) return true;
    frames_.clear();
    frames_.push_back({what->file, nullptr, {}});
    doc_ = what->doc;
    live_ = &scene;
    // The object still says "deferred": true, so BuildNode would answer with another shell. This
    // pointer lets exactly this one object through, while deferred objects nested in it still
    // become shells of their own.
    expanding_ = what->node;
    std::unique_ptr<Node> built = BuildNode(*what->node, shell.parent_, what->parentPath, 0, error);
    expanding_ = nullptr;
    if (!built) return false;
    // The shell takes what was built, so whatever already points at it (the oven's list of
    // screens) points at the screen.
    shell.tag = built->tag;
    // The shell keeps its name and its own active flag; only the content moves over. `built` is
    // freed when this function returns, so everything that points back at it has to be turned to
    // the shell: the components' node, the children's parent_ and the bases of queued references.
    shell.localPosition_ = built->localPosition_;
    shell.localScale_ = built->localScale_;
    shell.localRotationDeg_ = built->localRotationDeg_;
    shell.rect_ = built->rect_;
    for (auto& c : built->components_) {
        c->node = &shell;
        shell.components_.push_back(std::move(c));
    }
    std::function<void(Node*)> setScene = [&](Node* n) {
        n->scene_ = &scene;
        for (const auto& c : n->children_) setScene(c.get());
    };
    for (auto& child : built->children_) {
        child->parent_ = &shell;
        setScene(child.get());
        shell.children_.push_back(std::move(child));
    }
    // Only moved-from null pointers are left in these lists. They are emptied so that nothing that
    // walks `built` meets one.
    built->components_.clear();
    built->children_.clear();
    // When the deferred object is a template instance, `built` is that template's root and so the
    // base of the paths inside it. Without the change those paths would be resolved from a freed
    // node.
    for (Deferred& d : deferred_)
        if (d.base == built.get()) d.base = &shell;
    return ResolveAndCheck(error);
}

// The order matters: all references are assigned first, then the queued checks run, then required
// fields are tested. A required reference counts as unset until its assign has run, so testing
// earlier would refuse correct files. The first error ends the work.
bool SceneBuilder::ResolveAndCheck(std::string& error) {
    for (const Deferred& d : deferred_) {
        Node* n = ResolvePath(d);
        const std::string where = d.file + ": node '" + d.nodePath + "'" + (d.field.empty() ? "" : ", field '" + d.field + "'");
        // The prefix "template:" is 9 characters long, so "template:Coin" gives the name "Coin".
        // The reason it did not load was noted by ResolveLater; here it is joined with the place
        // that asked for it.
        if (!n && d.path.rfind("template:", 0) == 0) {
            const std::string name = d.path.substr(9);
            const auto why = templateAssetErrors_.find(name);
            error = where + ": the template '" + name + "' does not load" +
                    (why == templateAssetErrors_.end() ? std::string() : ": " + why->second);
            return false;
        }
        if (!n) {
            error = where + ": no object at '" + d.path + "'";
            return false;
        }
        if (std::string err = d.assign(n); !err.empty()) {
            error = where + ": " + err;
            return false;
        }
    }
    for (const Check& c : checks_)
        if (std::string err = c.check(); !err.empty()) {
            error = c.file + ": node '" + c.nodePath + "', field '" + c.field + "': " + err;
            return false;
        }
    for (const auto& [component, where] : requiredChecks_) {
        const ComponentType* type = component->Type();
        for (const FieldInfo& f : type->fields)
            if (f.required && !f.isSet(type->selfConst(component))) {
                error = where + ", field '" + type->name + "." + f.name + "': required, but not set";
                return false;
            }
    }
    return true;
}

// The largest size_t serves as a budget that is never used up, so a single BuildSome call goes
// through every root. The limit on objects in a scene still applies.
std::unique_ptr<Scene> SceneBuilder::BuildFile(const std::filesystem::path& file, std::string sceneName, std::string& error) {
    if (!Begin(file, std::move(sceneName), error)) return nullptr;
    if (!BuildSome(static_cast<size_t>(-1), error)) return nullptr;
    return Finish(error);
}

// A path has three forms: "template:Name" is the shared copy of a template, a path inside a
// template starts at that template's root, and a path in a scene file starts at the scene's roots.
// Null means not found, and the caller words the message.
Node* SceneBuilder::ResolvePath(const Deferred& d) const {
    if (d.path.rfind("template:", 0) == 0) {
        auto it = templateAssets_.find(d.path.substr(9));
        return it == templateAssets_.end() ? nullptr : it->second;
    }
    if (d.base) return (d.path == "." || d.path.empty()) ? d.base : d.base->Find(d.path);
    return Target() ? Target()->FindPath(d.path) : nullptr;
}

// The template is built now and not while resolving, because its fields can queue references of
// their own and deferred_ must not grow while ResolveAndCheck walks it. A failure here is not
// final. If an asset copy of A refers to "template:A", the inner attempt fails as a cycle, but the
// outer one then completes and is stored, and the reference resolves to it.
void SceneBuilder::ResolveLater(std::string path, std::function<std::string(Node*)> assign) {
    if (path.rfind("template:", 0) == 0) {
        std::string error;
        if (!TemplateAsset(path.substr(9), error)) {
            // Reported when resolving, with the place that named it.
            templateAssets_.erase(path.substr(9));
            templateAssetErrors_.emplace(path.substr(9), error);
        }
    }
    const Frame& f = frames_.back();
    deferred_.push_back({f.file, currentNodePath_, currentField_, f.base, std::move(path), std::move(assign)});
}

// The check runs after every reference is assigned, so it may look at the objects a field refers
// to. File, object and field are noted now because they will have changed by then.
void SceneBuilder::CheckLater(std::function<std::string()> check) {
    checks_.push_back({frames_.back().file, currentNodePath_, currentField_, std::move(check)});
}

const SpriteAsset* SceneBuilder::FindSprite(std::string_view name) const { return assets_.FindSprite(name); }
const ClipAsset* SceneBuilder::FindClip(std::string_view name) const { return assets_.FindClip(name); }
std::string SceneBuilder::WhyNoSprite(std::string_view name) const { return assets_.WhyNoSprite(name); }
std::string SceneBuilder::WhyNoClip(std::string_view name) const { return assets_.WhyNoClip(name); }

void SceneBuilder::ShowText(std::string& text) {
    if (!HasWords(text)) return;
    // Comes before the translation, so what is passed on is the text as the file has it. Texts
    // without words are left untouched and not passed on.
    WitnessShownText(frames_.empty() ? std::string_view("?") : std::string_view(frames_.back().file), currentNodePath_, text);
    text = Tr(text);
}

// One copy per name, shared by every reference to it. The target scene's assets_ owns it, so the
// raw pointer handed out lives as long as that list keeps it.
Node* SceneBuilder::TemplateAsset(const std::string& name, std::string& error) {
    if (auto it = templateAssets_.find(name); it != templateAssets_.end()) return it->second;
    // This call comes in the middle of loading another object's field, and building the template
    // overwrites both values. Without restoring them, later messages and queued references of that
    // field would name an object inside the template.
    const std::string savedPath = currentNodePath_;
    const std::string savedField = currentField_;
    // A copy of its own, not a child: its objects count from level 1.
    std::unique_ptr<Node> root = BuildTemplate(name, nullptr, 0, error);
    currentNodePath_ = savedPath;
    currentField_ = savedField;
    if (!root) return nullptr;
    Node* raw = root.get();
    raw->scene_ = Target();
    Target()->assets_.push_back(std::move(root));
    templateAssets_[name] = raw;
    return raw;
}

// `depth` counts templates inside templates, not levels of children: an instance in the scene file
// arrives with 0, one inside that template with 1. A template asset starts again at 0, but
// templateChain_ carries on across it, so a cycle through assets is still found.
std::unique_ptr<Node> SceneBuilder::BuildTemplate(const std::string& name, Node* parent, int depth, std::string& error) {
    // Worked out before the template's frame is pushed, so these errors name the place that asked
    // for the template.
    const std::string where = Where(currentNodePath_, currentField_.empty() ? "template" : currentField_);
    if (std::find(templateChain_.begin(), templateChain_.end(), name) != templateChain_.end()) {
        error = where + ": the template '" + name + "' contains itself: " + Chain(templateChain_, name);
        return nullptr;
    }
    if (depth > kMaxTemplateDepth) {
        error = where + ": templates nest more than " + std::to_string(kMaxTemplateDepth) + " deep: " + Chain(templateChain_, name);
        return nullptr;
    }
    if (std::string why = CheckContentName(name); !why.empty()) {
        error = where + ": no template can be named so: " + why;
        return nullptr;
    }
    const std::filesystem::path file = contentDir_ / "templates" / (name + ".json");
    // Once read, a template's document is used for every further instance by this builder without
    // looking at the file again. All instances then agree, even if the file changes during the
    // load.
    auto doc = templateDocs_.find(name);
    if (doc == templateDocs_.end()) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            error = where + ": no template named '" + name + "'";
            return nullptr;
        }
        std::shared_ptr<const Json> j = cache_->Read(file, error);
        if (!j) return nullptr;
        if (!j->is_object() || !j->contains("root") || !(*j)["root"].is_object() || j->size() != 1) {
            error = file.string() + ": expected {\"root\": {...}}";
            return nullptr;
        }
        doc = templateDocs_.emplace(name, std::move(j)).first;
    }
    // The document stays alive in templateDocs_ (and the cache) while it is built.
    const Json& root = (*doc->second)["root"];
    // The base starts as null, and BuildNode sets it when it makes the template's root. Both pops
    // below also run when the build returns null, so the frames and the chain match the caller's
    // again.
    frames_.push_back({file.string(), nullptr, {}});
    templateChain_.push_back(name);
    std::unique_ptr<Node> built = BuildNode(root, parent, "", depth + 1, error);
    templateChain_.pop_back();
    frames_.pop_back();
    return built;
}

// Checks all keys before changing anything, then applies only those present. On a template
// instance, whatever is not mentioned therefore keeps the template's value. The name, components,
// children, "set" and "deferred" are left to BuildNode.
bool SceneBuilder::ApplyNodeKeys(Node& n, const Json& j, const std::string& path, bool templateInstance, std::string& error) {
    for (const auto& [key, value] : j.items()) {
        if (!OneOf(key, kNodeKeys)) {
            error = Where(path, "") + ": unknown key '" + key + "'";
            return false;
        }
        if (!templateInstance && key == "set") {
            error = Where(path, "") + ": \"set\" changes fields of a template instance; this object is not one";
            return false;
        }
        if (templateInstance && key == "components") {
            error = Where(path, "") + ": a template instance cannot add components; make a new template";
            return false;
        }
    }
    auto fail = [&](const std::string& key, const std::string& what) {
        error = Where(path, key) + ": " + what;
        return false;
    };
    if (j.contains("name") && !j["name"].is_string()) return fail("name", "expected a text");
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) return fail("tag", "expected a text");
        n.tag = j["tag"].get<std::string>();
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) return fail("active", "expected true or false");
        n.activeSelf_ = j["active"].get<bool>();
    }
    if (j.contains("rect")) {
        const Json& r = j["rect"];
        if (!r.is_object()) return fail("rect", "expected an object");
        // Starts from the rect the node already has, so an instance can give only "size" and keep
        // the template's anchors and pivot. "anchor" is short for the same value in anchorMin and
        // anchorMax.
        UiRect rect = n.rect_ ? *n.rect_ : UiRect{};
        for (const auto& [key, value] : r.items()) {
            if (!OneOf(key, kRectKeys)) return fail("rect." + key, "unknown key");
            Vec2 v{};
            if (std::string err = LoadScalar(v, value); !err.empty()) return fail("rect." + key, err);
            if (key == "anchor") rect.anchorMin = rect.anchorMax = v;
            else if (key == "anchorMin") rect.anchorMin = v;
            else if (key == "anchorMax") rect.anchorMax = v;
            else if (key == "pivot") rect.pivot = v;
            else if (key == "pos") rect.anchoredPosition = v;
            else if (key == "size") rect.sizeDelta = v;
        }
        n.rect_ = rect;
    }
    if (j.contains("position")) {
        Vec3 p{};
        if (std::string err = LoadScalar(p, j["position"]); !err.empty()) return fail("position", err);
        n.localPosition_ = p;
    }
    if (j.contains("scale")) {
        const Json& s = j["scale"];
        Vec3 v{1, 1, 1};
        float uniform = 1.0f;
        // A single number scales x and y only: 2 gives (2, 2, 1), and so [2, 3] gives (2, 3, 1)
        // through the last branch. Only [2, 3, 4] changes z.
        if (s.is_number()) {
            if (std::string err = LoadScalar(uniform, s); !err.empty()) return fail("scale", err);
            v = {uniform, uniform, 1.0f};
        } else if (std::string err = LoadScalar(v, s); !err.empty()) {
            // An error about one of the numbers in a list is passed on as it is. Anything else is
            // a wrong form, and the message lists the accepted ones.
            return fail("scale", s.is_array() && err.rfind("the number", 0) == 0 ? err : "expected a number, [sx, sy] or [sx, sy, sz]");
        } else if (s.size() == 2) {
            v.z = 1.0f;
        }
        n.localScale_ = v;
    }
    if (j.contains("rotation")) {
        if (!j["rotation"].is_number()) return fail("rotation", "expected degrees");
        if (std::string err = LoadScalar(n.localRotationDeg_, j["rotation"]); !err.empty()) return fail("rotation", err);
    }
    return true;
}

// Components keep the order of the list. currentNodePath_ and currentField_ are set before each
// field loads, because the load function gets this builder and may call ResolveLater, CheckLater
// or ShowText, which read them.
bool SceneBuilder::BuildComponents(Node& n, const Json& list, const std::string& path, std::string& error) {
    if (!list.is_array()) {
        error = Where(path, "components") + ": expected a list";
        return false;
    }
    for (const Json& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            error = Where(path, "components") + ": each component needs a \"type\"";
            return false;
        }
        const std::string typeName = cj["type"].get<std::string>();
        const ComponentType* type = ComponentRegistry::Get().Find(typeName);
        if (!type) {
            error = Where(path, typeName) + ": unknown component class '" + typeName + "'";
            return false;
        }
        std::unique_ptr<Component> c = ComponentRegistry::Get().Create(*type);
        c->node = &n;
        currentNodePath_ = path;
        for (const auto& [key, value] : cj.items()) {
            if (key == "type") continue;
            currentField_ = typeName + "." + key;
            // Handled before the field lookup because it belongs to every component and is not one
            // of the type's own fields.
            if (key == "enabled") {
                if (!value.is_boolean()) {
                    error = Where(path, currentField_) + ": expected true or false";
                    return false;
                }
                c->enabled_ = value.get<bool>();
                continue;
            }
            const FieldInfo* field = type->FindField(key);
            if (!field) {
                error = Where(path, currentField_) + ": unknown field";
                return false;
            }
            if (!field->editor) {
                error = Where(path, currentField_) + ": set by the game, not by scene files";
                return false;
            }
            if (std::string err = field->load(type->self(c.get()), value, *this); !err.empty()) {
                error = Where(path, currentField_) + ": " + err;
                return false;
            }
        }
        currentField_.clear();
        // Only classes with required references need the check (and the message it might give).
        if (std::any_of(type->fields.begin(), type->fields.end(), [](const FieldInfo& f) { return f.required; }))
            requiredChecks_.push_back({c.get(), frames_.back().file + ": node '" + path + "'"});
        // The pointer queued above stays valid: moving the unique_ptr, here or later into a
        // deferred shell, does not move the component.
        n.components_.push_back(std::move(c));
    }
    return true;
}

// Runs after the template is complete, so these values replace the template's. That holds for
// references too: the template's own was queued earlier and is assigned first, so the override's
// is assigned last and stays. The template's reference must still resolve, though.
bool SceneBuilder::ApplyOverrides(Node& instance, const Json& set, const std::string& path, std::string& error) {
    if (!set.is_object()) {
        error = Where(path, "set") + ": expected {\"child/path\": {\"Type.field\": value}}";
        return false;
    }
    for (const auto& [childPath, fields] : set.items()) {
        Node* target = (childPath == "." || childPath.empty()) ? &instance : instance.Find(childPath);
        const std::string targetPath = target == &instance ? path : path + "/" + childPath;
        if (!target) {
            error = Where(path, "set") + ": the template has no object '" + childPath + "'";
            return false;
        }
        if (!fields.is_object()) {
            error = Where(targetPath, "set") + ": expected {\"Type.field\": value}";
            return false;
        }
        for (const auto& [key, value] : fields.items()) {
            // Split at the first dot: "Label.text" is the type "Label" and the field "text".
            // Without a dot the whole key is taken as the type and the field name is empty.
            const size_t dot = key.find('.');
            const std::string typeName = key.substr(0, dot);
            const std::string fieldName = dot == std::string::npos ? std::string() : key.substr(dot + 1);
            currentNodePath_ = targetPath;
            currentField_ = key;
            // The loop goes on after a match, so if the object has several components of this
            // type, the last one is changed.
            Component* component = nullptr;
            for (const auto& c : target->components_)
                if (c->Type() && c->Type()->name == typeName) component = c.get();
            if (!component) {
                error = Where(targetPath, key) + ": the object has no " + typeName;
                return false;
            }
            if (fieldName == "enabled") {
                if (!value.is_boolean()) {
                    error = Where(targetPath, key) + ": expected true or false";
                    return false;
                }
                component->enabled_ = value.get<bool>();
                continue;
            }
            const FieldInfo* field = component->Type()->FindField(fieldName);
            if (!field || !field->editor) {
                error = Where(targetPath, key) + ": unknown field";
                return false;
            }
            // Paths in the value are read from the top of this file, like every other reference here.
            if (std::string err = field->load(component->Type()->self(component), value, *this); !err.empty()) {
                error = Where(targetPath, key) + ": " + err;
                return false;
            }
        }
    }
    currentField_.clear();
    return true;
}

// Builds one object and, unless told not to, everything below it. The node comes back owned by the
// caller and not yet in its parent's children_. On an error it returns null, and what was built so
// far of this subtree is freed.
std::unique_ptr<Node> SceneBuilder::BuildNode(const Json& j, Node* parent, const std::string& parentPath, int depth,
                                              std::string& error, bool withChildren) {
    if (!j.is_object()) {
        error = Where(parentPath.empty() ? "(top)" : parentPath, "") + ": each object must be a JSON object";
        return nullptr;
    }
    // A name that is not a text becomes "Node" only so that messages have a path; ApplyNodeKeys
    // then refuses it.
    const std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "Node";
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    const std::string inTemplates = templateChain_.empty() ? "" : " (inside the templates " + Chain(templateChain_) + ")";
    if (LevelBelow(parent) > kMaxNodeDepth) {
        error = Where(path, "") + ": " + TooDeepMessage() + inTemplates;
        return nullptr;
    }
    // Changes only for objects of the scene file and stays put inside templates, so the message
    // below can name the scene object whose templates build too much.
    if (frames_.size() == 1) sceneNodePath_ = path;
    if (builtNodes_ >= kMaxSceneObjects) {
        // Named from the scene file: that is what builds too much, whichever template is at work.
        error = frames_.front().file + ": node '" + sceneNodePath_ + "': builds more than " + std::to_string(kMaxSceneObjects) +
                " objects" + inTemplates;
        return nullptr;
    }
    if (j.contains("deferred")) {
        if (!j["deferred"].is_boolean()) {
            error = Where(path, "deferred") + ": expected true or false";
            return nullptr;
        }
        // Compares addresses, not content, so two objects with the same text are not confused.
        if (j["deferred"].get<bool>() && &j != expanding_) {
            // A shell remembers a pointer to its JSON object along with doc_, which keeps that
            // object alive. doc_ is the scene's document; an object of a template lives in another
            // one, which the shell would not hold.
            if (frames_.size() != 1) {
                error = Where(path, "deferred") + ": only objects of a scene file can be deferred, not those of a template";
                return nullptr;
            }
            // ApplyNodeKeys does not run for a shell until it is built, but the active flag is
            // needed at once, so it is checked here.
            if (j.contains("active") && !j["active"].is_boolean()) {
                error = Where(path, "active") + ": expected true or false";
                return nullptr;
            }
            auto shell = std::make_unique<Node>(name);
            shell->parent_ = parent;
            if (j.contains("active")) shell->activeSelf_ = j["active"].get<bool>();
            shell->deferred_ = std::make_shared<DeferredContent>(DeferredContent{doc_, &j, frames_.front().file, parentPath});
            ++builtNodes_;
            return shell;
        }
    }
    std::unique_ptr<Node> n;
    if (j.contains("template")) {
        if (!j["template"].is_string()) {
            error = Where(path, "template") + ": expected a template name";
            return nullptr;
        }
        currentNodePath_ = path;
        currentField_.clear();
        n = BuildTemplate(j["template"].get<std::string>(), parent, depth, error);
        if (!n) return nullptr;
        // A name on the instance wins. Without one the node keeps the name of the template's root:
        // an unnamed instance of a template whose root is "Coin" is called "Coin", not "Node".
        n->name = name == "Node" && !j.contains("name") ? n->name : name;
        if (!ApplyNodeKeys(*n, j, path, true, error)) return nullptr;
        // Comes before the instance's own children are added, so the paths in "set" reach only
        // objects that the template brought.
        if (j.contains("set") && !ApplyOverrides(*n, j["set"], path, error)) return nullptr;
    } else {
        n = std::make_unique<Node>(name);
        n->parent_ = parent;
        Frame& frame = frames_.back();
        if (frames_.size() > 1 && !frame.base) frame.base = n.get();  // a template's root: its paths start here
        if (!ApplyNodeKeys(*n, j, path, false, error)) return nullptr;
        if (j.contains("components") && !BuildComponents(*n, j["components"], path, error)) return nullptr;
    }
    n->parent_ = parent;
    ++builtNodes_;
    // BuildSome passes false for a root it splits and adds the children itself. An instance's
    // children go after those its template already has.
    if (withChildren && j.contains("children")) {
        if (!j["children"].is_array()) {
            error = Where(path, "children") + ": expected a list";
            return nullptr;
        }
        for (const Json& cj : j["children"]) {
            // `depth` is passed on unchanged, because only entering a template raises it. How deep
            // the children may nest is checked through their parents instead.
            std::unique_ptr<Node> child = BuildNode(cj, n.get(), path, depth, error);
            if (!child) return nullptr;
            n->children_.push_back(std::move(child));
        }
    }
    return n;
}

}  // namespace cs
