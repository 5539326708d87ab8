// The pixel work of a masked sprite's composition (see detail/MaskCompose.h).
#include "platform/render/detail/MaskCompose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "platform/render/detail/RenderCommon.h"

namespace cs::renderdetail {

namespace {

// A composition smaller than this many texels is not worth a thread.
constexpr long long kTexelsForThreads = 256 * 256;

// Texel (i, j) of the picture at local (local.x + (i + 0.5) / pw * w, top - (j + 0.5) / ph * h),
// then into the mask's texel coordinates: (u00 + dui i + duj j, v00 + dvi i + dvj j).
struct MaskStep {
    float u00, v00, dui, dvi, duj, dvj;
};

MaskStep StepsOf(const MaskUse& m, const Rect& local, int pw, int ph) {
    const SDL_Surface* ms = m.pixels;
    const Affine& r = m.toMask;
    const float kx = local.w / pw, ky = -local.h / ph;
    const float ox = local.x + 0.5f * kx, oy = local.y + local.h + 0.5f * ky;
    const float su = ms->w / m.maskRect.w, sv = -ms->h / m.maskRect.h;
    const float mu0 = -m.maskRect.x * su, mv0 = (m.maskRect.y + m.maskRect.h) * ms->h / m.maskRect.h;
    return {mu0 + su * (r.a * ox + r.c * oy + r.tx), mv0 + sv * (r.b * ox + r.d * oy + r.ty), su * r.a * kx, sv * r.b * kx,
            su * r.c * ky, sv * r.d * ky};
}

// The bilinear alpha of a RGBA32 surface at texel coordinates (0..1): the four texels round the
// point, each weighted, outside ones counting nothing.
inline float SampleAlpha(const SDL_Surface* s, float tx, float ty) {
    float a = 0.0f;
    const float fx = tx - 0.5f, fy = ty - 0.5f;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float ax = fx - ix, ay = fy - iy;
    const auto* base = static_cast<const uint8_t*>(s->pixels);
    for (int j = 0; j < 2; ++j) {
        const int y = iy + j;
        if (y < 0 || y >= s->h) continue;
        const uint8_t* row = base + y * s->pitch;
        for (int i = 0; i < 2; ++i) {
            const int x = ix + i;
            if (x < 0 || x >= s->w) continue;
            const float w = (i ? ax : 1.0f - ax) * (j ? ay : 1.0f - ay);
            a += row[x * 4 + 3] * (1.0f / 255.0f) * w;
        }
    }
    return a;
}

// Rounds a figure in [0, 255] to the nearest whole, halves up, as lround does for it (the
// fraction of a float is exact, so no sum can round it across the half).
inline uint8_t RoundByte(float v) {
    const int whole = static_cast<int>(v);
    return static_cast<uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// Rows [rowFrom, rowTo) of the area (counted from its top).
void ComposeRows(const SDL_Surface& picture, const Rect& local, bool inside, const std::vector<MaskUse>& masks, const SDL_Rect& area,
                 float* coverAll, uint8_t* outAll, int rowFrom, int rowTo) {
    const int pw = picture.w, ph = picture.h;
    const size_t aw = static_cast<size_t>(area.w);
    std::fill(coverAll + static_cast<size_t>(rowFrom) * aw, coverAll + static_cast<size_t>(rowTo) * aw, 1.0f);  // how much no mask covers
    for (const MaskUse& m : masks) {
        const SDL_Surface* ms = m.pixels;
        const MaskStep st = StepsOf(m, local, pw, ph);
        const float uMax = ms->w + 1.0f, vMax = ms->h + 1.0f;
        // Only the texels this mask reaches.
        const SDL_Rect& reach = m.reach;
        const int i0 = std::max(area.x, reach.x), i1 = std::min(area.x + area.w, reach.x + reach.w);
        const int j0 = std::max(area.y + rowFrom, reach.y), j1 = std::min(area.y + rowTo, reach.y + reach.h);
        for (int j = j0; j < j1; ++j) {
            float* cover = coverAll + static_cast<size_t>(j - area.y) * aw;
            const float uRow = st.u00 + st.duj * static_cast<float>(j), vRow = st.v00 + st.dvj * static_cast<float>(j);
            for (int i = i0; i < i1; ++i) {
                // Covered by the masks before all but a 1024th: masks after only cover more, and
                // the alpha comes out the same whole 255th (a painted cake's pieces overlap, most
                // texels many times over).
                float& c = cover[i - area.x];
                if (c <= kCoveredWhole) continue;
                const float mu = uRow + st.dui * static_cast<float>(i);
                const float mv = vRow + st.dvi * static_cast<float>(i);
                if (mu < -1.0f || mv < -1.0f || mu > uMax || mv > vMax) continue;
                c *= 1.0f - SampleAlpha(ms, mu, mv);
            }
        }
    }
    for (int r = rowFrom; r < rowTo; ++r) {
        const auto* in = static_cast<const uint8_t*>(picture.pixels) + static_cast<size_t>(r + area.y) * picture.pitch +
                         static_cast<size_t>(area.x) * 4;
        uint8_t* out = outAll + static_cast<size_t>(r) * aw * 4;
        const float* cover = coverAll + static_cast<size_t>(r) * aw;
        std::memcpy(out, in, aw * 4);
        for (size_t i = 0; i < aw; ++i) {
            if (cover[i] == 1.0f) {  // no mask took anything here: the alpha as it is (or none, inside)
                if (inside) out[i * 4 + 3] = 0;
                continue;
            }
            const float keep = inside ? 1.0f - cover[i] : cover[i];
            out[i * 4 + 3] = RoundByte(in[i * 4 + 3] * Clamp01(keep));
        }
    }
}

}  // namespace

SDL_Rect MaskReach(const MaskUse& m, const Rect& local, int pw, int ph) {
    const MaskStep st = StepsOf(m, local, pw, ph);
    const float det = st.dui * st.dvj - st.duj * st.dvi;
    if (!(std::fabs(det) > 1e-12f)) return {0, 0, pw, ph};
    const float w = static_cast<float>(m.pixels->w), h = static_cast<float>(m.pixels->h);
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const float cu : {-1.0f, w + 1.0f})
        for (const float cv : {-1.0f, h + 1.0f}) {
            const float du = cu - st.u00, dv = cv - st.v00;
            const float i = (st.dvj * du - st.duj * dv) / det, j = (-st.dvi * du + st.dui * dv) / det;
            lo[0] = std::min(lo[0], i), hi[0] = std::max(hi[0], i);
            lo[1] = std::min(lo[1], j), hi[1] = std::max(hi[1], j);
        }
    const auto clampTo = [](float v, int limit) { return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(limit))); };
    const int x0 = clampTo(std::floor(lo[0]) - 2.0f, pw), y0 = clampTo(std::floor(lo[1]) - 2.0f, ph);
    const int x1 = clampTo(std::ceil(hi[0]) + 3.0f, pw), y1 = clampTo(std::ceil(hi[1]) + 3.0f, ph);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool ChangedArea(const std::vector<MaskPlace>& before, const std::vector<MaskUse>& now, int pw, int ph, const SDL_Rect& also,
                 SDL_Rect& area) {
    std::unordered_map<uint64_t, int> kept;
    for (const MaskPlace& old : before) ++kept[old.key];
    std::vector<uint64_t> sharedNow;
    std::vector<bool> isShared(now.size(), false);
    for (size_t i = 0; i < now.size(); ++i)
        if (auto it = kept.find(now[i].key); it != kept.end() && it->second > 0) {
            --it->second;
            isShared[i] = true;
            sharedNow.push_back(now[i].key);
        }
    int x0 = pw, y0 = ph, x1 = 0, y1 = 0;
    auto add = [&](const SDL_Rect& r) {
        if (r.w <= 0 || r.h <= 0) return;
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
    };
    add(also);
    for (size_t i = 0; i < now.size(); ++i)
        if (!isShared[i]) add(now[i].reach);
    // The old list's shared masks, in its order, must be the new list's.
    size_t s = 0;
    for (const MaskPlace& old : before) {
        auto it = kept.find(old.key);
        if (it != kept.end() && it->second > 0) {  // not in the new list: gone or changed
            --it->second;
            add(old.reach);
            continue;
        }
        if (s >= sharedNow.size() || sharedNow[s] != old.key) return false;
        ++s;
    }
    if (s != sharedNow.size()) return false;
    area = x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
    return static_cast<long long>(area.w) * area.h * 2 < static_cast<long long>(pw) * ph;  // else as cheap whole
}

void ComposeArea(const SDL_Surface& picture, const Rect& local, bool inside, const std::vector<MaskUse>& masks, const SDL_Rect& area,
                 std::vector<float>& cover, uint8_t* out, int threads) {
    if (area.w <= 0 || area.h <= 0) return;
    cover.resize(static_cast<size_t>(area.w) * static_cast<size_t>(area.h));
    const long long texels = static_cast<long long>(area.w) * area.h;
    const int bands = texels >= kTexelsForThreads ? std::clamp(threads, 1, area.h) : 1;
    if (bands == 1) {
        ComposeRows(picture, local, inside, masks, area, cover.data(), out, 0, area.h);
        return;
    }
    std::vector<std::thread> helpers;
    auto rowOf = [&](int band) { return static_cast<int>(static_cast<long long>(area.h) * band / bands); };
    for (int b = 1; b < bands; ++b)
        helpers.emplace_back(ComposeRows, std::cref(picture), std::cref(local), inside, std::cref(masks), std::cref(area), cover.data(), out,
                             rowOf(b), rowOf(b + 1));
    ComposeRows(picture, local, inside, masks, area, cover.data(), out, 0, rowOf(1));
    for (std::thread& t : helpers) t.join();
}

}  // namespace cs::renderdetail
