// Pictures: a reference screenshot of the Drawing fixture, the driver's screenshot, picture files,
// and the window's one-line answer when there is no display.
//
// The reference picture lives in tests/fixtures/reference/; run with CAKESHOP_UPDATE_REFERENCES=1
// to write it again (then look at it before keeping it). A failed comparison leaves the actual picture and a difference map
// in the temporary folder it names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "platform/render/Capture.h"
#include "platform/driver/Driver.h"
#include "platform/render/PaintSurface.h"
#include "platform/engine/Particles.h"
#include "platform/render/Renderer.h"

namespace cs::testing {
namespace {

bool CloseEnough(size_t different, size_t total) { return different * 1000 <= total * 5; }  // 99.5 % within 8

std::filesystem::path ReferencePicture() { return std::filesystem::path(CAKESHOP_TEST_FIXTURES) / "reference" / "drawing.png"; }

// ---------------------------------------------------------------- reference picture

TEST_F(RenderTest, MatchesTheReferencePicture) {
    const std::filesystem::path reference = ReferencePicture();
    const std::filesystem::path dir = MakeTempDir("render");
    const std::filesystem::path shot = dir / "drawing.png";
    std::string error;
    ASSERT_TRUE(CaptureScreenshot(*engine, shot, error)) << error;
    RgbaImage actual;
    ASSERT_TRUE(ReadImageFile(shot, actual, error)) << error;
    ASSERT_EQ(actual.width, kWidth);
    ASSERT_EQ(actual.height, kHeight);
    // Sits after the size checks, so a picture of the wrong size never replaces the reference. A
    // value other than exactly "1" falls through to the comparison, and an update run returns
    // without comparing anything.
    if (const char* update = std::getenv("CAKESHOP_UPDATE_REFERENCES"); update && std::string(update) == "1") {
        std::filesystem::create_directories(reference.parent_path());
        // Without overwrite_existing, copy_file reports an error when the reference is already
        // there.
        std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
        std::printf("wrote %s\n", reference.string().c_str());
        return;
    }
    RgbaImage expected;
    ASSERT_TRUE(ReadImageFile(reference, expected, error)) << error << " (CAKESHOP_UPDATE_REFERENCES=1 writes it)";
    // Sizes are settled before counting, because pixels at the same index are the same place only
    // when the rows are equally long.
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    RgbaImage diff;
    const size_t off = CountDifferent(actual, expected, &diff);
    // Four bytes a pixel: 921600 bytes are 230400 pixels.
    const size_t total = actual.pixels.size() / 4;
    if (!CloseEnough(off, total)) {
        WriteImageFile(diff, dir / "drawing-diff.png", error);
        ADD_FAILURE() << off << " of " << total << " pixels differ by more than 8; see " << shot << " and "
                      << dir / "drawing-diff.png";
    }
}

TEST(DriverScreenshotTest, WritesTheFrameTheRendererDrawsAndRefusesOtherFormats) {
    const std::filesystem::path dir = MakeTempDir("driver-shot");
    AppOptions options;
    options.headless = true;
    options.script = "-";
    options.contentDir = FixtureContent();
    options.dataDir = dir / "data";
    // Scene, size and the two frames in the script repeat what the RenderTest fixture sets up,
    // since this shot is compared with the same reference.
    options.firstScene = "Drawing";
    options.width = kWidth;
    options.height = kHeight;
    const std::string shot = (dir / "shot.png").string();
    // Three commands but two answers: "frames" prints no line, each "screenshot" prints one, the
    // refused .gif included.
    std::istringstream in("frames 2\nscreenshot " + shot + "\nscreenshot " + (dir / "shot.gif").string() + "\n");
    std::ostringstream out, err;
    RunScript(in, out, options, false, &err);
    std::vector<std::string> lines;
    std::istringstream read(out.str());
    for (std::string line; std::getline(read, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << out.str() << err.str();
    // The 360 and 640 are written out here, so they must follow kWidth and kHeight if those
    // change.
    EXPECT_EQ(lines[0], "{\"screenshot\":\"" + shot + "\",\"width\":360,\"height\":640}");
    EXPECT_NE(lines[1].find("shot.gif"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("error"), std::string::npos) << lines[1];
    RgbaImage actual, expected;
    std::string error;
    ASSERT_TRUE(ReadImageFile(shot, actual, error)) << error;
    ASSERT_TRUE(ReadImageFile(ReferencePicture(), expected, error)) << error;
    ASSERT_EQ(actual.pixels.size(), expected.pixels.size());
    EXPECT_TRUE(CloseEnough(CountDifferent(actual, expected), actual.pixels.size() / 4));
}

// ---------------------------------------------------------------- picture files

RgbaImage Gradient(int w, int h) {
    RgbaImage img;
    img.width = w, img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.pixels[(static_cast<size_t>(y) * w + x) * 4];
            // Dividing by w - 1 makes the last column exactly 255 (x = 63 of 64 gives 63 * 255 /
            // 63). Both w and h must therefore be at least 2, or this divides by zero.
            p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            p[2] = 128;
            // Alpha runs from 255 down to 192 and starts again, so a writer that drops alpha
            // cannot pass the PNG comparison.
            p[3] = static_cast<uint8_t>(255 - (x + y) % 64);
        }
    return img;
}

TEST(CaptureTest, PngKeepsEveryPixelAndJpegStaysClose) {
    const std::filesystem::path dir = MakeTempDir("capture");
    const RgbaImage img = Gradient(64, 48);
    std::string error;
    ASSERT_TRUE(WriteImageFile(img, dir / "a.png", error)) << error;
    RgbaImage back;
    ASSERT_TRUE(ReadImageFile(dir / "a.png", back, error)) << error;
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.height, 48);
    EXPECT_EQ(back.pixels, img.pixels);

    // The capital extension also requires the format to be recognised whatever its case.
    ASSERT_TRUE(WriteImageFile(img, dir / "a.JPG", error)) << error;
    // The PNG's pixels are still in this image; if the read left them there, the alpha check at
    // the end would fail.
    ASSERT_TRUE(ReadImageFile(dir / "a.JPG", back, error)) << error;
    ASSERT_EQ(back.pixels.size(), img.pixels.size());
    double sum = 0;
    for (size_t i = 0; i < img.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c) sum += std::abs(back.pixels[i + c] - img.pixels[i + c]);
    // JPEG is lossy, so only the mean error over the 9216 colour samples is bounded; single
    // samples may be further off.
    EXPECT_LT(sum / (64 * 48 * 3), 4.0);
    for (size_t i = 3; i < back.pixels.size(); i += 4) ASSERT_EQ(back.pixels[i], 255) << "JPEG has no alpha";
}

TEST(CaptureTest, BadNamesAndFoldersAreErrorsThatNameTheFile) {
    const std::filesystem::path dir = MakeTempDir("capture-bad");
    const RgbaImage img = Gradient(8, 8);
    struct Case {
        std::filesystem::path file;
        const char* mentions;
    };
    // An unsupported extension must be answered with one that works, and a missing folder is an
    // error, not something to create.
    const Case cases[] = {{dir / "a.bmp", ".png"}, {dir / "missing" / "a.png", "cannot write"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WriteImageFile(img, c.file, error)) << c.file;
        EXPECT_NE(error.find(c.file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    std::string error;
    RgbaImage none;
    EXPECT_FALSE(WriteImageFile(none, dir / "empty.png", error));
    EXPECT_FALSE(ReadImageFile(dir / "nothing.png", none, error));
    // Both calls above share one error string; looking for this name shows that the message comes
    // from the read.
    EXPECT_NE(error.find("nothing.png"), std::string::npos) << error;
}

// ---------------------------------------------------------------- the window without a display

TEST(WindowTest, WithoutADisplayItSaysSoInOneLineAndNamesHeadless) {
    const std::filesystem::path dir = MakeTempDir("window");
    const std::string out = (dir / "stderr.txt").string();
    // Clearing these variables keeps SDL from finding a display even when the tests run on a
    // desktop. Only stderr is kept, so the line count below covers nothing else, and the quotes
    // hold paths with spaces together.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR '" +
                                std::string(CAKESHOP_BINARY) + "' --data-dir '" + (dir / "data").string() + "' 2>'" + out +
                                "' >/dev/null";
    const int status = std::system(command.c_str());
    // system() returns a wait status, and the exit code in it means something only if the process
    // ended normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("display"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace cs::testing
