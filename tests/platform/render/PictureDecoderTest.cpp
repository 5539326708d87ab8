// The picture decoder's worker: headless, a result is delivered at the start of the frame after
// the request (in the order asked, however long each took), never inside the request; a file is
// read on the worker and its errors name it; the JPEG asked for comes with the pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "platform/render/Capture.h"
#include "platform/render/PictureDecoder.h"
#include "tests/support/HostilePictures.h"

namespace cs::testing {
namespace {

std::string Png(int side) {
    RgbaImage img;
    img.width = img.height = side;
    img.pixels.assign(static_cast<size_t>(side) * side * 4, 200);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodeImage(img, ImageFormat::Png, bytes));
    return {bytes.begin(), bytes.end()};
}

TEST(PictureDecoder, HeadlessResultsArriveTheFrameAfterInTheOrderAsked) {
    const auto dir = MakeTempDir("decoder");
    std::ofstream(dir / "bomb.png", std::ios::binary) << ZlibBombPng(64u << 20);
    EngineConfig config;
    config.contentDir = dir;
    Engine engine(config);
    PictureDecoder& decoder = engine.Facility<PictureDecoder>();
    std::vector<int> order;
    PictureRequest big;
    big.bytes = Png(1024);
    big.wantJpeg = true;
    auto first = decoder.Decode(std::move(big), [&](PictureJob&) { order.push_back(1); });
    PictureRequest file;
    file.file = dir / "bomb.png";
    auto second = decoder.Decode(std::move(file), [&](PictureJob&) { order.push_back(2); });
    PictureRequest missing;
    missing.file = dir / "none.png";
    auto third = decoder.Decode(std::move(missing), [&](PictureJob&) { order.push_back(3); });
    EXPECT_FALSE(first->done) << "never inside the request";
    EXPECT_EQ(decoder.Pending(), 3u);
    engine.Frame({}, 1.0f / 60.0f);
    ASSERT_TRUE(first->done && second->done && third->done);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(first->ok);
    EXPECT_EQ(first->picture.width, 1024);
    EXPECT_GT(first->jpeg.size(), 2u);
    EXPECT_EQ(first->jpeg[0], 0xff);
    EXPECT_FALSE(second->ok);
    EXPECT_EQ(second->error.rfind("bomb.png: the PNG's pixel data inflates past", 0), 0u) << second->error;
    EXPECT_FALSE(third->ok);
    EXPECT_EQ(third->error, "none.png: cannot read the file");
    EXPECT_EQ(decoder.Pending(), 0u);
    EXPECT_EQ(decoder.Requested(), 3u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cs::testing
