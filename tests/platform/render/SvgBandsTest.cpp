// Big pictures rasterised in bands of rows: which SVGs are cut and how, that the bands put
// together are the picture rasterised whole, and that the workers' bands give the same pixels as
// the synchronous path, byte for byte.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/detail/RasterPool.h"
#include "platform/render/detail/SvgBands.h"

namespace cs::testing {
namespace {

using renderdetail::CutIntoBands;
using renderdetail::RasterPool;
using renderdetail::SvgBand;

// Shapes that cross every band edge of a 600 x 1200 picture: a gradient backdrop, see-through
// circles, a thick round-capped stroke down the middle and a shape hanging over the edges.
std::string Picture(const std::string& rootExtra = "") {
    return "<?xml version=\"1.0\"?>\n<!-- a test picture -->\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"600\" viewBox=\"0 0 300 600\"" + rootExtra + ">\n"
           "  <defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#FF8FB1\"/>"
           "<stop offset=\"1\" stop-color=\"#6EC6F5\"/></linearGradient></defs>\n"
           "  <rect x=\"10\" y=\"10\" width=\"280\" height=\"580\" rx=\"40\" fill=\"url(#g)\"/>\n"
           "  <circle cx=\"150\" cy=\"150\" r=\"120\" fill=\"#FFD84D\" fill-opacity=\"0.6\"/>\n"
           "  <circle cx=\"150\" cy=\"450\" r=\"120\" fill=\"#7ED9A6\" fill-opacity=\"0.6\"/>\n"
           "  <path d=\"M150,20 C40,200 260,400 150,580\" fill=\"none\" stroke=\"#8B5A3C\" stroke-width=\"17\" stroke-linecap=\"round\"/>\n"
           "  <ellipse cx=\"0\" cy=\"300\" rx=\"60\" ry=\"200\" fill=\"#B78CF0\"/>\n"
           "</svg>\n";
}

struct Surface {
    SDL_Surface* s = nullptr;
    explicit Surface(SDL_Surface* surface) : s(surface) {}
    ~Surface() {
        if (s) SDL_FreeSurface(s);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

// The largest difference of any channel, and how many channels differ at all.
std::pair<int, size_t> Compare(const SDL_Surface& a, const SDL_Surface& b) {
    int most = 0;
    size_t differing = 0;
    for (int y = 0; y < a.h; ++y) {
        const auto* ra = static_cast<const uint8_t*>(a.pixels) + static_cast<size_t>(y) * a.pitch;
        const auto* rb = static_cast<const uint8_t*>(b.pixels) + static_cast<size_t>(y) * b.pitch;
        for (int x = 0; x < a.w * 4; ++x) {
            const int d = std::abs(ra[x] - rb[x]);
            most = std::max(most, d);
            differing += d != 0;
        }
    }
    return {most, differing};
}

TEST(SvgBandsTest, APlainRootIsCutIntoBandsThatCoverEveryRowOnce) {
    const std::vector<SvgBand> bands = CutIntoBands(Picture(), 600, 1200);
    ASSERT_EQ(bands.size(), 3u) << "720,000 pixels: three bands of at most 262,144 (rounded up)";
    int next = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        const SvgBand& b = bands[i];
        EXPECT_EQ(b.top, next) << "band " << i;
        EXPECT_GT(b.rows, 0);
        // One row more on each side that has a neighbour, so the edge's colouring sees across the cut.
        EXPECT_EQ(b.first, i == 0 ? 0 : b.top - 1) << "band " << i;
        EXPECT_EQ(b.first + b.drawnRows, i + 1 == bands.size() ? 1200 : b.top + b.rows + 1) << "band " << i;
        // The root says the band's own size and view; everything else of the file is as it was.
        EXPECT_NE(b.svg.find("height=\"" + std::to_string(b.drawnRows) + "\""), std::string::npos) << b.svg.substr(0, 200);
        EXPECT_EQ(b.svg.find("height=\"600\""), std::string::npos) << "the picture's own height is gone from the root";
        EXPECT_NE(b.svg.find("<linearGradient id=\"g\""), std::string::npos);
        EXPECT_NE(b.svg.find("<!-- a test picture -->"), std::string::npos);
        next = b.top + b.rows;
    }
    EXPECT_EQ(next, 1200);
}

TEST(SvgBandsTest, OnlyRootsThatSayPlainlyHowTheyMapAreCut) {
    struct Case {
        const char* what;
        std::string svg;
        int width, height;
        bool cut;
    };
    const std::string body = "><rect width=\"10\" height=\"10\"/></svg>";
    const Case cases[] = {
        {"width, height and viewBox", Picture(), 600, 1200, true},
        {"a viewBox alone", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 600\"" + body, 600, 1200, true},
        {"lengths in px, a viewBox with commas", "<svg width=\"300px\" height=\"600px\" viewBox=\"0,0,300,600\"" + body, 600, 1200, true},
        {"small enough to rasterise whole", Picture(), 300, 600, false},
        {"preserveAspectRatio", Picture(" preserveAspectRatio=\"xMidYMid meet\""), 600, 1200, false},
        {"a width in percent", "<svg width=\"100%\" height=\"600\" viewBox=\"0 0 300 600\"" + body, 600, 1200, false},
        {"no viewBox", "<svg width=\"300\" height=\"600\"" + body, 600, 1200, false},
        {"a viewBox of three numbers", "<svg width=\"300\" height=\"600\" viewBox=\"0 0 300\"" + body, 600, 1200, false},
        {"a size of another shape, which the picture does not fill", Picture(), 600, 1000, false},
        {"a view stretched unevenly", "<svg width=\"300\" height=\"600\" viewBox=\"0 0 300 300\"" + body, 600, 1200, false},
        {"another first element", "<html><svg width=\"300\" height=\"600\" viewBox=\"0 0 300 600\"" + body + "</html>", 600, 1200, false},
        {"an attribute never closed", "<svg width=\"300\" height=\"600\" viewBox=\"0 0 300 600" + body, 600, 1200, false},
        {"nothing at all", "", 600, 1200, false},
    };
    for (const Case& c : cases) EXPECT_EQ(!CutIntoBands(c.svg, c.width, c.height).empty(), c.cut) << c.what;
}

TEST(SvgBandsTest, TheBandsPutTogetherAreThePictureRasterisedWhole) {
    const std::string banded = Picture();
    // The same picture, said so that it is never cut: the default aspect rule, written out.
    const std::string whole = Picture(" preserveAspectRatio=\"xMidYMid meet\"");
    ASSERT_FALSE(CutIntoBands(banded, 600, 1200).empty());
    ASSERT_TRUE(CutIntoBands(whole, 600, 1200).empty());
    std::string error;
    const Surface a(RasterPool::Rasterise(banded, 600, 1200, error));
    ASSERT_NE(a.s, nullptr) << error;
    const Surface b(RasterPool::Rasterise(whole, 600, 1200, error));
    ASSERT_NE(b.s, nullptr) << error;
    ASSERT_EQ(a.s->w, 600);
    ASSERT_EQ(a.s->h, 1200);
    const auto [most, differing] = Compare(*a.s, *b.s);
    // A curve is flattened from coordinates shifted by the band's view, so the smoothing along a
    // stroke's edge may round differently near a cut; no shape moves.
    EXPECT_LE(most, 16) << "no channel differs by more than an edge's smoothing";
    EXPECT_LE(differing, 600u * 1200 * 4 / 1000) << "and hardly any differ at all";
}

TEST(SvgBandsTest, TheWorkersBandsGiveThePixelsOfTheSynchronousPath) {
    std::string error;
    const std::string svg = Picture();
    const Surface expected(RasterPool::Rasterise(svg, 600, 1200, error));
    ASSERT_NE(expected.s, nullptr) << error;
    RasterPool pool(4);
    pool.Submit(7, std::make_shared<const std::string>(svg), 600, 1200);
    pool.Submit(8, std::make_shared<const std::string>(svg), 300, 600);  // whole, on one worker, meanwhile
    pool.WaitAll(std::chrono::seconds(30));
    std::vector<RasterPool::Done> done = pool.TakeDone();
    ASSERT_EQ(done.size(), 2u) << "one answer for each picture, not one for each band";
    for (RasterPool::Done& d : done) {
        ASSERT_NE(d.surface, nullptr) << d.error;
        const Surface got(d.surface);
        if (d.id != 7) continue;
        ASSERT_EQ(got.s->w, 600);
        ASSERT_EQ(got.s->h, 1200);
        EXPECT_EQ(Compare(*got.s, *expected.s).second, 0u);
        EXPECT_FALSE(d.opaque) << "its corners are see-through";
    }
}

}  // namespace
}  // namespace cs::testing
