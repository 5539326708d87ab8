// render_icon: rasterises the game's SVG icon into one square PNG for the desktop's icon theme.
// Used by the build (cmake/Packaging.cmake) to make the 48, 128 and 256 px icons from
// data/cakeshop.svg, with the same SVG rasteriser as the game's sprites, so the icons need no
// drawing program on the build machine.
//
//   render_icon SOURCE.svg SIZE OUT.png
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/render/Capture.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_icon SOURCE.svg SIZE OUT.png\n");
        return 2;
    }
    const std::string sizeText = argv[2];
    int size = 0;
    const auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (ec != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 || size > 4096) {
        std::fprintf(stderr, "render_icon: SIZE is a whole number of pixels from 1 to 4096, not '%s'\n", argv[2]);
        return 2;
    }
    cs::RgbaImage image;
    std::string error;
    if (!cs::RasteriseSvgFile(argv[1], size, size, image, error) || !cs::WriteImageFile(image, argv[3], error)) {
        std::fprintf(stderr, "render_icon: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
