// The cakeshop program: a window to play in, or a headless run under a script.
#include <cstdio>
#include <string>

#include "app/StoreKeys.h"
#include "platform/app/App.h"
#include "platform/services/Language.h"
#include "platform/services/SystemSwitches.h"

int main(int argc, char** argv) {
    cs::AppOptions options;
    std::string error;
    if (!cs::ParseAppOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "cakeshop: %s\n%s", error.c_str(), cs::UsageText().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", cs::HelpText().c_str());
        return 0;
    }
    if (options.version) {
        std::printf("%s", cs::VersionText().c_str());
        return 0;
    }
    // The platform acts on two of the game's store keys and names none itself.
    options.gameKeys = cs::GameStoreKeys();
    if (options.contentDir.empty()) options.contentDir = cs::FindContentDir(argv[0]);
    if (options.soundsDir.empty()) options.soundsDir = cs::FindSoundsDir(options.contentDir, argv[0]);
    cs::SetUpLanguage(options.language, options.headless, cs::FindLocaleDir(options.contentDir));
    // A folder given with --data-dir holds everything, the cache too (tests and smoke runs stay in
    // it); the desktop's own folders keep the cache apart from the progress.
    if (options.dataDir.empty()) {
        options.dataDir = cs::DefaultDataDir();
        if (!options.headless) options.cacheDir = cs::DefaultCacheDir();
    }
    if (options.systemConfig.empty()) options.systemConfig = cs::DefaultSystemConfigFile();
    if (options.dataDir.empty()) {
        std::fprintf(stderr, "cakeshop: %s\n", cs::NoDataDirMessage().c_str());
        return 2;
    }
    return options.headless ? cs::RunHeadless(options) : cs::RunWindow(options);
}
