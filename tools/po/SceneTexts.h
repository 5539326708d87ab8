// The texts the game's scene and template files show, as their files write them: every scene of
// the build list is loaded and each deferred object built, while the loader tells of each shown
// field it loads (platform/services/Language.h, the shown-text witness). Used by the catalogue's
// extractor (SceneTexts.cpp, po/cakeshop.pot) and by the tests that find a text the catalogue
// lacks. Header only: the tests and the tool link the game with it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/services/Language.h"
#include "platform/services/WallClock.h"

namespace cs::po {

// Text -> the files (as the loader names them) that show it.
using ShownTexts = std::map<std::string, std::set<std::string>>;

// Loads each scene of `scenes` from `contentDir` and builds everything it defers; no scenes: those a
// child or grown-up meets, the build list (content/scenes/build.json; the lab scenes beside them
// are the developers' own). `error` names the first scene that would not load (what was found
// until then is returned all the same).
inline ShownTexts CollectShownTexts(const std::filesystem::path& contentDir, std::vector<std::string> scenes,
                                    std::string& error) {
    ShownTexts found;
    SetShownTextWitness([&found](std::string_view file, std::string_view, const std::string& text) {
        found[text].insert(std::string(file));
    });
    {
        EngineConfig config;
        config.contentDir = contentDir;
        config.headless = true;
        config.clock = std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 0});
        Engine engine(config);
        if (scenes.empty())
            for (int i = 0; !engine.SceneNameOf(i).empty(); ++i) scenes.push_back(engine.SceneNameOf(i));
        for (const std::string& name : scenes) {
            if (!engine.LoadScene(name)) {
                if (error.empty()) error = name + ": " + engine.lastLoadError;
                continue;
            }
            engine.Frame({}, 1.0f / 60.0f);
            std::vector<Node*> shells;
            std::function<void(Node*)> collect = [&](Node* n) {
                if (n->HasDeferredContent()) shells.push_back(n);
                for (const auto& c : n->Children()) collect(c.get());
            };
            if (Scene* scene = engine.ActiveScene())
                for (const auto& root : scene->Roots()) collect(root.get());
            for (Node* shell : shells) engine.BuildDeferredContent(shell);
        }
    }
    SetShownTextWitness({});
    return found;
}

}  // namespace cs::po
