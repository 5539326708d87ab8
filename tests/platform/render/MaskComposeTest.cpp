// A masked sprite's composition: the pixels ComposeArea makes are byte for byte those of the
// first way the renderer composed (the reference below: every texel's mask sample with all four
// colour channels, rounded with lround), whole and in part, inside and outside, with one mask or
// several, on one thread or shared out between four.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/detail/MaskCompose.h"
#include "platform/render/detail/RenderCommon.h"

namespace cs::testing {
namespace {

using renderdetail::ComposeArea;
using renderdetail::MaskReach;
using renderdetail::MaskUse;

// Composes a made-up picture with one or two soft masks twice, through Reference and through
// ComposeArea, and compares the results. The surfaces own the pixels and the MaskUse entries only
// point at them, so the surfaces must outlive the mask list. Each mask's reach is worked out after
// its transform and rectangle are set, because both ways take it as input. The colours pass
// through untouched; the masks change only the alpha.
struct Surface {
    SDL_Surface* s = nullptr;
    Surface(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)) {}
    ~Surface() { SDL_FreeSurface(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    uint8_t* At(int x, int y) const { return static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4; }
};

// A picture whose alpha and colours vary over every texel, some wholly see-through.
void FillPicture(Surface& p) {
    for (int y = 0; y < p.s->h; ++y)
        for (int x = 0; x < p.s->w; ++x) {
            uint8_t* t = p.At(x, y);
            // The casts wrap at 256, so red at x = 37 is 259 - 256 = 3.
            t[0] = static_cast<uint8_t>(x * 7), t[1] = static_cast<uint8_t>(y * 5), t[2] = static_cast<uint8_t>(x + y);
            t[3] = (x + y) % 11 == 0 ? 0 : static_cast<uint8_t>(128 + (x * 13 + y * 3) % 128);
        }
}

// A soft disc (a bite) with a ring of half alpha round it.
void FillMask(Surface& m) {
    // The radius is half the shorter side, so the 57 x 31 mask has a round disc of radius 15.5 and
    // clear texels to its left and right.
    const float cx = m.s->w * 0.5f, cy = m.s->h * 0.5f, r = std::min(cx, cy);
    for (int y = 0; y < m.s->h; ++y)
        for (int x = 0; x < m.s->w; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
            uint8_t* t = m.At(x, y);
            t[0] = t[1] = t[2] = 255;
            // Alpha falls in a line from 255 at 0.6 to nothing at 0.8, then jumps to 90 for the
            // ring; at 0.7 it is about 127.
            t[3] = d < 0.6f ? 255 : d < 0.8f ? static_cast<uint8_t>(255 * (0.8f - d) / 0.2f) : d < 0.95f ? 90 : 0;
        }
}

// The composition as the renderer first made it.
std::vector<uint8_t> Reference(const SDL_Surface* picture, const Rect& local, bool inside, const std::vector<MaskUse>& masks,
                               const SDL_Rect& area) {
    const int pw = picture->w, ph = picture->h;
    const size_t aw = static_cast<size_t>(area.w);
    // One factor for each pixel of the area: 1 means no mask touches it, and each mask multiplies
    // it down.
    std::vector<float> cover(aw * static_cast<size_t>(area.h), 1.0f);
    for (const MaskUse& m : masks) {
        const SDL_Surface* ms = m.pixels;
        const Affine& r = m.toMask;
        // ky is negative because picture rows run downwards while local y runs up. ox and oy are
        // the centre of pixel (0, 0): 320 pixels over a width of 3 from -1.5 give kx = 0.009375
        // and ox = -1.4953.
        const float kx = local.w / pw, ky = -local.h / ph;
        const float ox = local.x + 0.5f * kx, oy = local.y + local.h + 0.5f * ky;
        // Mask units to mask texels, y flipped again. For the 40 x 36 bite, su = 50 and sv = -50,
        // and the mask's origin lands on texel position (20, 18), its middle.
        const float su = ms->w / m.maskRect.w, sv = -ms->h / m.maskRect.h;
        const float mu0 = -m.maskRect.x * su, mv0 = (m.maskRect.y + m.maskRect.h) * ms->h / m.maskRect.h;
        const float u00 = mu0 + su * (r.a * ox + r.c * oy + r.tx), v00 = mv0 + sv * (r.b * ox + r.d * oy + r.ty);
        const float dui = su * r.a * kx, dvi = sv * r.b * kx, duj = su * r.c * ky, dvj = sv * r.d * ky;
        // Pixels outside the reach keep their cover, and an empty overlap runs no loop.
        const int i0 = std::max(area.x, m.reach.x), i1 = std::min(area.x + area.w, m.reach.x + m.reach.w);
        const int j0 = std::max(area.y, m.reach.y), j1 = std::min(area.y + area.h, m.reach.y + m.reach.h);
        for (int j = j0; j < j1; ++j)
            for (int i = i0; i < i1; ++i) {
                float& c = cover[static_cast<size_t>(j - area.y) * aw + static_cast<size_t>(i - area.x)];
                if (c <= renderdetail::kCoveredWhole) continue;
                // i and j count from the picture's corner, not the area's, and the position is
                // multiplied out rather than summed step by step, so a part gets the same floats
                // as the whole.
                const float mu = u00 + duj * static_cast<float>(j) + dui * static_cast<float>(i);
                const float mv = v00 + dvj * static_cast<float>(j) + dvi * static_cast<float>(i);
                // Over one texel outside, all four neighbours below would be out of bounds, so
                // skipping changes nothing.
                if (mu < -1.0f || mv < -1.0f || mu > ms->w + 1.0f || mv > ms->h + 1.0f) continue;
                float out[4] = {0, 0, 0, 0};
                // Texel centres lie at halves: mu = 20.75 gives fx = 20.25, so texel 20 weighs
                // 0.75 and texel 21 weighs 0.25.
                const float fx = mu - 0.5f, fy = mv - 0.5f;
                // floor, not a bare cast: -0.3 must give -1, where a cast would give 0 and a
                // negative weight.
                const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                const float ax = fx - ix, ay = fy - iy;
                for (int b = 0; b < 2; ++b)
                    for (int a = 0; a < 2; ++a) {
                        const int x = ix + a, y = iy + b;
                        // Neighbours off the mask count as clear, which softens its border.
                        if (x < 0 || y < 0 || x >= ms->w || y >= ms->h) continue;
                        const float w = (a ? ax : 1.0f - ax) * (b ? ay : 1.0f - ay);
                        const uint8_t* p = static_cast<const uint8_t*>(ms->pixels) + y * ms->pitch + x * 4;
                        const float alpha = p[3] * (1.0f / 255.0f) * w;
                        out[0] += p[0] * alpha, out[1] += p[1] * alpha, out[2] += p[2] * alpha, out[3] += alpha;
                    }
                // Masks multiply, so their order hardly matters: two of half alpha leave 0.25.
                c *= 1.0f - out[3];
            }
    }
    std::vector<uint8_t> bytes(aw * static_cast<size_t>(area.h) * 4);
    for (int j = 0; j < area.h; ++j)
        for (size_t i = 0; i < aw; ++i) {
            const uint8_t* in = static_cast<const uint8_t*>(picture->pixels) + (j + area.y) * picture->pitch + (area.x + i) * 4;
            uint8_t* out = &bytes[(static_cast<size_t>(j) * aw + i) * 4];
            const float c = cover[static_cast<size_t>(j) * aw + i];
            const float keep = inside ? 1.0f - c : c;
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
            // With alpha 200 and cover 0.25, outside keeps 50 and inside keeps 150.
            out[3] = static_cast<uint8_t>(std::lround(in[3] * Clamp01(keep)));
        }
    return bytes;
}

struct Case {
    const char* name;
    int width, height;  // the picture's
    bool inside;
    int masks;          // 1 or 2
    bool part;          // an area in the middle, not the whole picture
    int threads;
};

class MaskComposeTest : public ::testing::TestWithParam<Case> {};

TEST_P(MaskComposeTest, ComposesTheSameBytesAsTheFirstWay) {
    const Case c = GetParam();
    Surface picture(c.width, c.height), bite(40, 36), ring(57, 31);
    FillPicture(picture);
    FillMask(bite);
    FillMask(ring);
    const Rect local{-1.5f, -1.2f, 3.0f, 2.4f};
    std::vector<MaskUse> masks;
    // A bite over the top right corner, and a second one turned and stretched over the left edge.
    masks.push_back({Affine{1.25f, 0.0f, 0.0f, 1.25f, -1.3f, -0.9f}, Rect{-0.4f, -0.36f, 0.8f, 0.72f}, bite.s, 1, {}});
    if (c.masks > 1) {
        // A turn of 0.5 radians, with mask x then scaled by 0.9 and mask y by 0.7, so both
        // coordinates change along a picture row.
        const float cs = std::cos(0.5f), sn = std::sin(0.5f);
        masks.push_back({Affine{cs * 0.9f, sn * 0.7f, -sn * 0.9f, cs * 0.7f, 1.1f, 0.2f}, Rect{-0.57f, -0.31f, 1.14f, 0.62f}, ring.s, 2, {}});
    }
    for (MaskUse& m : masks) m.reach = MaskReach(m, local, c.width, c.height);
    // For 97 x 83 the part is 48 x 41 pixels from (19, 20), which exercises the offsets into
    // picture and cover.
    const SDL_Rect area = c.part ? SDL_Rect{c.width / 5, c.height / 4, c.width / 2, c.height / 2} : SDL_Rect{0, 0, c.width, c.height};
    const std::vector<uint8_t> expected = Reference(picture.s, local, c.inside, masks, area);
    // Filled with a marker rather than zeros, so bytes left unwritten don't pass for clear pixels.
    std::vector<uint8_t> got(expected.size(), 0xAB);
    std::vector<float> cover;
    ComposeArea(*picture.s, local, c.inside, masks, area, cover, got.data(), c.threads);
    ASSERT_EQ(got, expected);
    // The masks did take something: some alpha is neither the picture's nor none.
    int changed = 0;
    for (int j = 0; j < area.h; ++j)
        for (int i = 0; i < area.w; ++i) {
            const uint8_t a = got[(static_cast<size_t>(j) * area.w + i) * 4 + 3];
            const uint8_t was = picture.At(area.x + i, area.y + j)[3];
            changed += a != was && a != 0;
        }
    // Without this, two results that both ignored the masks would still compare equal.
    EXPECT_GT(changed, 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskComposeTest,
                         ::testing::Values(Case{"OutsideOneMaskWhole", 97, 83, false, 1, false, 1},
                                           Case{"InsideOneMaskWhole", 97, 83, true, 1, false, 1},
                                           Case{"OutsideTwoMasksInPart", 97, 83, false, 2, true, 1},
                                           Case{"InsideTwoMasksInPart", 97, 83, true, 2, true, 1},
                                           Case{"OutsideTwoMasksOnFourThreads", 320, 260, false, 2, false, 4},
                                           Case{"InsideTwoMasksInPartOnThreeThreads", 640, 600, true, 2, true, 3}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cs::testing
