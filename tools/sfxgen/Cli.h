// Cli: the sfxgen command, `sfxgen RECIPES.json OUTDIR`, as a function the tests can call.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sfxgen {

// Reads the recipes, renders every one and writes OUTDIR/NAME.wav (creating OUTDIR).
// Returns 0 on success; on a bad recipe, a render or a write error it writes one line
// naming the file, recipe and field to `err` and returns 1. Nothing is written when any
// recipe is bad, so a typo never leaves a half-updated sound folder.
int RunSfxgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sfxgen
