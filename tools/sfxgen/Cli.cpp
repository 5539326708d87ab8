// Cli: argument handling and the read-render-write pipeline of sfxgen.
#include "Cli.h"

#include <filesystem>
#include <system_error>

#include "Recipe.h"
#include "Synth.h"
#include "Wav.h"

namespace sfxgen {

// Works in stages that each finish before the next starts: read all recipes, render them all into
// memory, then create the folder and write. The first error ends the run.
int RunSfxgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: sfxgen RECIPES.json OUTDIR\n";
        return 1;
    }
    const ReadResult read = ReadRecipesFile(args[0]);
    if (!read.ok) {
        err << "sfxgen: " << read.error << "\n";
        return 1;
    }
    std::vector<RenderResult> renders;
    // Keeps renders in recipe order, because the write loop pairs renders[i] with recipes[i] to
    // find the file name. Rendering completes before the disk is touched, so a failed render
    // leaves OUTDIR as it was.
    for (const Recipe& recipe : read.book.recipes) {
        renders.push_back(Render(recipe));
        if (!renders.back().ok) {
            err << "sfxgen: " << args[0] << ": " << renders.back().error << "\n";
            return 1;
        }
    }
    const std::filesystem::path outDir(args[1]);
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        err << "sfxgen: " << outDir.string() << ": cannot create the folder: " << ec.message() << "\n";
        return 1;
    }
    // A write error stops here, and the files written earlier in this loop stay on disk.
    for (std::size_t i = 0; i < renders.size(); ++i) {
        const std::string path = (outDir / (read.book.recipes[i].name + ".wav")).string();
        const std::string error = WriteWav(path, renders[i].samples, kSampleRate);
        if (!error.empty()) {
            err << "sfxgen: " << error << "\n";
            return 1;
        }
    }
    out << "sfxgen: wrote " << renders.size() << " sounds to " << outDir.string() << "\n";
    return 0;
}

}  // namespace sfxgen
