// sfxgen entry point: renders the game's sound recipes to WAV files. See docs/sound.md.
#include <iostream>

#include "Cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return sfxgen::RunSfxgen(args, std::cout, std::cerr);
}
