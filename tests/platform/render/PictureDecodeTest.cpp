// Decoding a downloaded picture is bounded by what its headers promise: a picture larger than the
// limit is refused by its header (and says so, however large), a PNG whose data inflates past
// its header's promise is refused after that much, a JPEG of too many scans is refused before
// any scan is decoded, and the well-formed pictures in between (interlaced, 16-bit, just under
// the scan limit) still decode. The hostile pictures are built in memory.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/render/Capture.h"
#include "tests/support/HostilePictures.h"

namespace cs::testing {
namespace {

constexpr int kSide = 1024;  // the promotion's limit

std::string Encoded(int w, int h, ImageFormat format) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = static_cast<uint8_t>(i * 7 % 251);
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodeImage(img, format, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// A 5 x 3 RGBA picture, interlaced: the seven passes' rows, each pixel (x, y, 0, 255).
std::string InterlacedPng() {
    static constexpr int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static constexpr int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::string raw;
    for (int p = 0; p < 7; ++p)
        for (int y = kStart[p][1]; y < 3; y += kStep[p][1]) {
            if (kStart[p][0] >= 5) continue;
            raw += '\0';
            for (int x = kStart[p][0]; x < 5; x += kStep[p][0]) raw += std::string{static_cast<char>(x), static_cast<char>(y), '\0', '\xff'};
        }
    return PngOf(5, 3, 6, 8, true, raw);
}

std::string Rows(int rows, int bytesPerRow, size_t extra = 0) {
    std::string raw;
    for (int y = 0; y < rows; ++y) raw += '\0' + std::string(static_cast<size_t>(bytesPerRow), '\x40');
    return raw + std::string(extra, '\0');
}

// A PNG of that header whose chunks after IHDR are the given ones (type, data), then IEND.
std::string PngWithChunks(uint32_t w, uint32_t h, uint8_t colorType, uint8_t depth, const std::vector<std::pair<const char*, std::string>>& chunks) {
    std::string png = PngAround(w, h, colorType, depth, false, "").substr(0, 8 + 25);  // signature and IHDR
    for (const auto& [type, data] : chunks) PngChunk(png, type, data);
    PngChunk(png, "IEND", "");
    return png;
}

// The pixel data of `rows` split into IDAT chunks of `piece` bytes, as encoders write them.
std::vector<std::pair<const char*, std::string>> SplitIdat(const std::string& zlib, size_t piece) {
    std::vector<std::pair<const char*, std::string>> chunks;
    for (size_t at = 0; at < zlib.size(); at += piece) chunks.emplace_back("IDAT", zlib.substr(at, piece));
    return chunks;
}

TEST(PictureDecode, TheDecodeCostsNoMoreThanTheHeaderPromises) {
    struct Case {
        const char* what;
        std::string bytes;
        int width;             // 0: refused
        std::string message;   // part of the error when refused
    };
    const std::string png = Encoded(8, 8, ImageFormat::Png);
    const Case cases[] = {
        {"a plain PNG", png, 8, ""},
        {"a plain JPEG", Encoded(16, 16, ImageFormat::Jpeg), 16, ""},
        {"an interlaced PNG", InterlacedPng(), 5, ""},
        {"a 16-bit grey PNG", PngOf(3, 2, 0, 16, false, Rows(2, 6)), 3, ""},
        {"a progressive JPEG just within the scans", ScanBombJpeg(kMaxJpegScans - 1, 64), 64, ""},
        {"a 1024 x 1024 PNG at the limit", PngOf(1024, 1024, 0, 8, false, Rows(1024, 1024)), 1024, ""},
        {"30000 x 30000 by its header", PngOf(30000, 30000, 6, 8, false, Rows(1, 16)), 0,
         "the picture is 30000 x 30000 pixels, more than 1024 x 1024"},
        {"one pixel too wide", PngOf(1025, 1, 0, 8, false, Rows(1, 1025)), 0, "1025 x 1 pixels"},
        {"a zlib bomb of 64 MB", ZlibBombPng(64u << 20), 0, "inflates past the 4195328 bytes its header promises"},
        {"an 8 x 8 header over 100 more bytes", PngOf(8, 8, 6, 8, false, Rows(8, 32, 100)), 0, "inflates past the 264 bytes"},
        {"a JPEG of one scan too many", ScanBombJpeg(kMaxJpegScans, 64), 0, "more than 100 scans"},
        {"a JPEG of 170,000 scans", ScanBombJpeg(170000), 0, "more than 100 scans"},
        {"a web page", "<html>not a picture</html>", 0, "not a PNG or JPEG picture"},
        {"a PNG cut in half", png.substr(0, png.size() / 2), 0, "cut short"},
        {"a PNG with no pixel data", PngAround(8, 8, 6, 8, false, ""), 0, "no pixel data"},
        {"pixel data over many IDAT chunks", PngWithChunks(64, 64, 2, 8, SplitIdat(StoredZlib(Rows(64, 192)), 1000)), 64, ""},
        {"a bomb over many IDAT chunks", PngWithChunks(64, 64, 2, 8, SplitIdat(StoredZlib(Rows(65, 192)), 1000)), 0,
         "inflates past the 12352 bytes"},
        {"pixel data that stops before its stream ends", PngWithChunks(8, 8, 6, 8, {{"IDAT", StoredZlib(Rows(8, 32)).substr(0, 100)}}), 0,
         "does not inflate (the stream is cut short)"},
        {"pixel data that fails its check sum", PngAround(8, 8, 6, 8, false, StoredZlib(Rows(8, 32)).substr(0, 2 + 5 + 264) + "\1\2\3\4"), 0,
         "does not inflate (incorrect data check)"},
    };
    for (const Case& c : cases) {
        RgbaImage out;
        std::string error;
        const bool ok = DecodeImage(c.bytes, kSide, out, error);
        if (c.width > 0) {
            EXPECT_TRUE(ok) << c.what << ": " << error;
            EXPECT_EQ(out.width, c.width) << c.what;
            EXPECT_EQ(out.pixels.size(), static_cast<size_t>(out.width) * out.height * 4) << c.what;
        } else {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
            EXPECT_TRUE(out.Empty()) << c.what;
        }
    }
}

TEST(PictureDecode, AnInterlacedPictureKeepsItsPixelsInPlace) {
    RgbaImage out;
    std::string error;
    ASSERT_TRUE(DecodeImage(InterlacedPng(), kSide, out, error)) << error;
    ASSERT_EQ(out.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const size_t at = (static_cast<size_t>(y) * 5 + x) * 4;
            EXPECT_EQ(out.pixels[at], x);
            EXPECT_EQ(out.pixels[at + 1], y);
        }
}

// A palette picture's transparency (its tRNS chunk) comes through as alpha, whether one entry is
// see-through and the rest opaque or entries are partly see-through.
TEST(PictureDecode, APalettePicturesTransparencyBecomesAlpha) {
    const std::string palette = std::string("\xff\0\0", 3) + std::string("\0\xff\0", 3) + std::string("\0\0\xff", 3);
    const std::string raw = std::string("\0\0\1\2", 4);  // one row: filter 0, entries 0, 1, 2
    struct Case {
        const char* what;
        std::string trns;
        uint8_t alpha[3];
    };
    const Case cases[] = {
        {"entry 0 see-through", std::string("\0", 1), {0, 255, 255}},
        {"entries partly see-through", std::string("\x80\xff\x40", 3), {128, 255, 64}},
    };
    for (const Case& c : cases) {
        RgbaImage out;
        std::string error;
        ASSERT_TRUE(DecodeImage(PngWithChunks(3, 1, 3, 8, {{"PLTE", palette}, {"tRNS", c.trns}, {"IDAT", StoredZlib(raw)}}), kSide, out, error))
            << c.what << ": " << error;
        ASSERT_EQ(out.pixels.size(), 12u) << c.what;
        for (int x = 0; x < 3; ++x) EXPECT_EQ(out.pixels[x * 4 + 3], c.alpha[x]) << c.what << ", pixel " << x;
        EXPECT_EQ(out.pixels[4 + 1], 255) << c.what << ": the second pixel is green";
    }
}

// What the game writes for a shared picture: an 8-bit RGB PNG (no alpha: a screen has nothing to
// show through), a standard PNG that reads back pixel for pixel, and JPEG that reads back close.
TEST(PictureDecode, ThePicturesTheGameWritesAreStandardPngAndJpeg) {
    RgbaImage img;
    img.width = 40;
    img.height = 30;
    img.pixels.resize(40 * 30 * 4);
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : i * 13 % 256);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeRgbPng(img, png));
    const std::string pngBytes(png.begin(), png.end());
    ASSERT_GT(pngBytes.size(), 33u);
    EXPECT_EQ(pngBytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(pngBytes.substr(12, 4), "IHDR");
    EXPECT_EQ(pngBytes[24], 8) << "8 bits a sample";
    EXPECT_EQ(pngBytes[25], 2) << "colour type 2: red, green and blue, no alpha";
    EXPECT_EQ(pngBytes.substr(pngBytes.size() - 8, 4), "IEND");
    RgbaImage back;
    std::string error;
    ASSERT_TRUE(DecodeImage(pngBytes, kSide, back, error)) << error;
    EXPECT_EQ(back.pixels, img.pixels);

    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeImage(img, ImageFormat::Jpeg, jpeg));
    const std::string jpegBytes(jpeg.begin(), jpeg.end());
    PictureFacts facts;
    ASSERT_TRUE(ReadPictureFacts(jpegBytes, facts, error)) << error;
    EXPECT_EQ(facts.width, 40);
    EXPECT_EQ(facts.height, 30);
    EXPECT_FALSE(facts.progressive);
    EXPECT_EQ(jpegBytes.substr(jpegBytes.size() - 2), "\xff\xd9") << "ends with its end-of-image marker";
    ASSERT_TRUE(DecodeImage(jpegBytes, kSide, back, error)) << error;
    EXPECT_EQ(back.width, 40);
}

TEST(PictureDecode, TheHostilePicturesFitThePromotionsByteLimit) {
    // Both must pass the 2 MiB download limit, or they would not show the fault.
    EXPECT_LE(ZlibBombPng(2000u << 20).size(), 2u * 1024 * 1024);
    EXPECT_LE(ScanBombJpeg(170000).size(), 2u * 1024 * 1024);
    PictureFacts facts;
    std::string error;
    ASSERT_TRUE(ReadPictureFacts(ScanBombJpeg(20), facts, error)) << error;
    EXPECT_TRUE(facts.progressive);
    EXPECT_EQ(facts.scans, 21);
    EXPECT_EQ(facts.width, 1024);
}

}  // namespace
}  // namespace cs::testing
