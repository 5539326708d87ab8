// The scene walk: every loaded scene's shown sprites, images, texts and particle systems in the
// order they are drawn (backdrop canvases, the world by sorting layer and order, the canvases by
// their sorting order), with the masks and scrolling viewports that clip them. The renderer draws
// this list; tests and the driver read it through BuildDrawList.
#include "platform/render/detail/RenderCommon.h"

namespace cs {

namespace renderdetail {

// Narrows the state's clip to a viewport's rectangle on the screen.
void SceneWalk::ClipTo(CanvasState& state, const Node* n, const Affine& world) {
    const Vec2 a = world.Apply(n->RectMin()), b = world.Apply(n->RectMin() + n->RectSize());
    Rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    if (state.clipped) {
        const float x0 = std::max(r.x, state.clip.x), y0 = std::max(r.y, state.clip.y);
        const float x1 = std::min(r.x + r.w, state.clip.x + state.clip.w), y1 = std::min(r.y + r.h, state.clip.y + state.clip.h);
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    state.clipped = true;
    state.clip = r;
}

void SceneWalk::Visit(const Node* n, const Affine* parentWorld, CanvasState state) {
    if (!n->ActiveInHierarchy() || n->IsDestroyed()) return;
    const KnownTypes& t = KnownTypes::Get();
    const Vec3 lp = n->LocalPosition();
    const Vec3 ls = n->LocalScale();
    const Affine local = Affine::Compose({lp.x, lp.y}, n->LocalRotation(), {ls.x, ls.y});
    Affine world = parentWorld ? parentWorld->Then(local) : local;
    // Where the node stands without a press's dip: a mask cuts there (the sprites it cuts are
    // not under the pressed node, and would not dip with it).
    const Affine plain = state.dipped ? state.plainWorld.Then(local) : world;
    // A pressed node answers the touch: it and what it holds are drawn a little smaller about
    // its centre (its rectangle's for UI, its pivot for sprites).
    if (const float press = engine ? engine->PressScale(*n) : 1.0f; press != 1.0f) {
        const Vec2 c = n->IsUi() ? n->RectMin() + n->RectSize() * 0.5f : Vec2{};
        world = world.Then(Affine{press, 0.0f, 0.0f, press, c.x * (1.0f - press), c.y * (1.0f - press)});
        state.dipped = true;
    }
    if (state.dipped) state.plainWorld = plain;
    const uint64_t index = ++counter;
    for (const auto& c : n->Components()) {
        if (c->Type() != t.canvas || c->IsDestroyed()) continue;
        const auto* canvas = static_cast<const Canvas*>(c.get());
        if (!canvas->Enabled()) state.hidden = true;  // a disabled canvas hides its whole tree
        state.sortingOrder = canvas->sortingOrder;
        state.behindWorld = canvas->behindWorld;
        if (playClipped && !canvas->wholeScreen && !state.inCanvas) {
            state.clipped = true;
            state.clip = playArea;
        }
        if (!state.inCanvas) state.scale = std::fabs(world.LossyScale().y);
        state.inCanvas = true;
    }
    // A scrolling viewport clips what is drawn below it (itself included: its own graphic is
    // inside its rectangle anyway).
    if (t.scroll && n->IsUi())
        for (const auto& c : n->Components())
            if (c->Type() == t.scroll && c->Enabled() && !c->IsDestroyed()) ClipTo(state, n, world);
    for (const auto& owned : n->Components()) {
        const Component* c = owned.get();
        if (!c->Enabled() || c->IsDestroyed()) continue;
        const ComponentType* type = c->Type();
        const Graphic* g = nullptr;
        const ParticleSystem* particles = nullptr;
        DrawKind kind = DrawKind::Sprite;
        if (type && type == t.particles) {
            particles = static_cast<const ParticleSystem*>(c);
        } else if (type == t.sprite) {
            g = static_cast<const SpriteRenderer*>(c);
        } else if (type == t.image) {
            g = static_cast<const Image*>(c);
            kind = DrawKind::Image;
        } else if (type == t.text) {
            g = static_cast<const Text*>(c);
            kind = DrawKind::Text;
        } else if (type == t.camera) {
            camera = static_cast<const Camera*>(c);
            continue;
        } else if (type == t.mask) {
            if (static_cast<const SpriteMask*>(c)->sprite) masks.push_back({static_cast<const SpriteMask*>(c), plain});
            continue;
        } else if (!type || type->isBehaviour) {
            // A game class may derive from an engine graphic.
            if (const auto* s = dynamic_cast<const SpriteRenderer*>(c)) g = s;
            else if (const auto* i = dynamic_cast<const Image*>(c)) g = i, kind = DrawKind::Image;
            else if (const auto* x = dynamic_cast<const Text*>(c)) g = x, kind = DrawKind::Text;
            else particles = dynamic_cast<const ParticleSystem*>(c);
        }
        if (particles) {
            if (particles->Live().empty()) continue;
            DrawItem item;
            item.kind = DrawKind::Particles;
            item.component = c;
            item.node = n;
            item.hierarchyIndex = index;
            item.world = world;
            if (!n->IsUi()) {
                item.sortKey = particles->order;
                item.clipped = playClipped;
                item.clip = playArea;
                this->world.push_back(item);
            } else if (state.inCanvas && !state.hidden) {
                item.ui = true;
                item.sortKey = state.sortingOrder;
                item.canvasScale = state.scale;
                item.clipped = state.clipped;
                item.clip = state.clip;
                (state.behindWorld ? back : ui).push_back(item);
            }
            continue;
        }
        if (!g || g->color.a <= 0.0f) continue;
        DrawItem item;
        item.kind = kind;
        item.component = c;
        item.node = n;
        item.hierarchyIndex = index;
        item.world = world;
        if (kind == DrawKind::Sprite) {
            if (!static_cast<const SpriteRenderer*>(g)->sprite) continue;
            item.sortKey = g->order;
            item.clipped = playClipped;
            item.clip = playArea;
            this->world.push_back(item);
        } else {
            if (!state.inCanvas || state.hidden || !n->IsUi()) continue;
            if (kind == DrawKind::Text && static_cast<const Text*>(g)->text.empty()) continue;
            item.ui = true;
            item.sortKey = state.sortingOrder;
            item.canvasScale = state.scale;
            item.clipped = state.clipped;
            item.clip = state.clip;
            (state.behindWorld ? back : ui).push_back(item);
        }
    }
    for (const auto& child : n->Children()) {
        if (!child->ActiveSelf() && !child->IsDestroyed())
            if (const auto* mask = child->Get<SpriteMask>(); mask && mask->Enabled() && mask->sprite) {
                const Vec3 lp = child->LocalPosition(), ls = child->LocalScale();
                upcomingMasks.push_back({mask, plain.Then(Affine::Compose({lp.x, lp.y}, child->LocalRotation(), {ls.x, ls.y}))});
            }
        Visit(child.get(), &world, state);
    }
}

// A clockwise sweep of `fill` of a full turn around the rectangle's centre, from the top
// (origin 0), right (1), bottom (2) or left (3), as a triangle fan clipped to the rectangle.
void RadialFan(const Quad& q, float fill, int origin, SDL_Color c, std::vector<SDL_Vertex>& verts, std::vector<int>& idx) {
    static const float kStartDeg[4] = {90.0f, 0.0f, -90.0f, 180.0f};
    const float start = kStartDeg[std::clamp(origin, 0, 3)];
    const float end = start - fill * 360.0f;
    std::vector<float> angles = {start};
    // The square's corners sit at odd multiples of 45 degrees; walk down through those passed.
    float corner = 45.0f + 90.0f * std::floor((start - 45.0f) / 90.0f);
    if (corner >= start) corner -= 90.0f;
    for (; corner > end; corner -= 90.0f) angles.push_back(corner);
    angles.push_back(end);
    // Points in the unit square, x right and y up from its centre, then to texture u, v.
    auto onSquare = [](float deg) {
        const float r = deg * kDegToRad;
        const float cx = std::cos(r), cy = std::sin(r);
        const float m = std::max(std::fabs(cx), std::fabs(cy));
        return Vec2{0.5f + 0.5f * cx / m, 0.5f - 0.5f * cy / m};
    };
    verts.clear();
    auto add = [&](Vec2 uv) {
        const Vec2 p = q.At(uv.x, uv.y);
        verts.push_back(SDL_Vertex{{p.x, p.y}, c, {uv.x, uv.y}});
    };
    add({0.5f, 0.5f});
    for (float deg : angles) add(onSquare(deg));
    idx.clear();
    for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
}

// A rounded rectangle's outline `thick` wide, inside `box`, as one band of triangles.
void RoundedOutline(const SDL_FRect& box, float radius, float thick, SDL_Color c, std::vector<SDL_Vertex>& verts, std::vector<int>& idx) {
    constexpr int kArc = 8;  // segments a corner
    const float outer = std::max(radius, thick);
    const float cx[4] = {box.x + box.w - outer, box.x + outer, box.x + outer, box.x + box.w - outer};
    const float cy[4] = {box.y + outer, box.y + outer, box.y + box.h - outer, box.y + box.h - outer};
    const SDL_Color vc{c.r, c.g, c.b, c.a};
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= kArc; ++i) {
            const float a = (static_cast<float>(corner) + static_cast<float>(i) / kArc) * 1.5707964f;
            const float dx = std::cos(a), dy = -std::sin(a);
            // Corners go round anticlockwise on the screen from the top right.
            const float ox = cx[corner] + dx * outer, oy = cy[corner] + dy * outer;
            const float ix = cx[corner] + dx * (outer - thick), iy = cy[corner] + dy * (outer - thick);
            verts.push_back({{ox, oy}, vc, {0.0f, 0.0f}});
            verts.push_back({{ix, iy}, vc, {0.0f, 0.0f}});
        }
    const int n = static_cast<int>(verts.size());
    for (int i = 0; i < n; i += 2) {
        const int j = (i + 2) % n;
        idx.insert(idx.end(), {i, i + 1, j, i + 1, j + 1, j});
    }
}

std::vector<MaskShape> NextMasks(const std::vector<MaskShape>& shown, const std::vector<MaskShape>& upcoming) {
    if (upcoming.empty()) return {};
    const Node* parent = upcoming.front().mask->node->Parent();
    if (!parent) return {};
    auto indexOf = [&](const Node* n) {
        const auto& kids = parent->Children();
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i].get() == n) return static_cast<int>(i);
        return -1;
    };
    int shownAt = -1;
    for (const MaskShape& m : shown) {
        if (!parent || m.mask->node->Parent() != parent) return {};
        shownAt = std::max(shownAt, indexOf(m.mask->node));
    }
    const MaskShape* next = nullptr;
    for (const MaskShape& m : upcoming)
        if (m.mask->node->Parent() == parent && indexOf(m.mask->node) > shownAt && (!next || indexOf(m.mask->node) < indexOf(next->mask->node)))
            next = &m;
    if (!next) return {};
    return {*next};
}

void SceneWalk::Run(const Engine& e) {
    engine = &e;
    playArea = e.PlayArea();
    playClipped = playArea.h < static_cast<float>(e.ScreenHeight());
    for (Scene* s : e.LoadedScenes())
        for (const auto& root : s->Roots()) Visit(root.get(), nullptr, {});
    auto bySortKey = [](const DrawItem& a, const DrawItem& b) { return a.sortKey < b.sortKey; };
    std::stable_sort(world.begin(), world.end(), bySortKey);
    std::stable_sort(ui.begin(), ui.end(), bySortKey);
    std::stable_sort(back.begin(), back.end(), bySortKey);
}

Affine CameraToScreen(const Camera& cam, const Engine& engine) {
    // The camera's view is the play area (the screen less the bands kept free for a banner).
    const Rect area = engine.PlayArea();
    const Vec2 centre = area.Center();
    const float ppu = area.h / (2.0f * std::max(cam.orthographicSize, 0.001f));
    const Vec3 p = cam.node ? cam.node->Position() : Vec3{};
    return Affine{ppu, 0.0f, 0.0f, ppu, centre.x - p.x * ppu, centre.y - p.y * ppu};
}

}  // namespace renderdetail

Rect DrawnBounds(const Engine& engine, const DrawItem& item) {
    using namespace renderdetail;
    Affine toScreen = item.world;
    Rect local{0.0f, 0.0f, 0.0f, 0.0f};
    if (item.kind == DrawKind::Sprite) {
        const auto& sr = *static_cast<const SpriteRenderer*>(item.component);
        const float w = sr.sprite.asset->width / kPixelsPerUnit, h = sr.sprite.asset->height / kPixelsPerUnit;
        local = {-w * 0.5f, -h * 0.5f, w, h};
    } else if (item.kind != DrawKind::Particles) {
        local = {item.node->RectMin().x, item.node->RectMin().y, item.node->RectSize().x, item.node->RectSize().y};
    }
    if (!item.ui) {
        const Camera* cam = Camera::Main();
        if (!cam) return {0.0f, 0.0f, 0.0f, 0.0f};
        toScreen = CameraToScreen(*cam, engine).Then(item.world);
    }
    const Vec2 corners[4] = {toScreen.Apply({local.x, local.y}), toScreen.Apply({local.x + local.w, local.y}),
                             toScreen.Apply({local.x, local.y + local.h}), toScreen.Apply({local.x + local.w, local.y + local.h})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<DrawItem> BuildDrawList(const Engine& engine) {
    renderdetail::SceneWalk walk;
    walk.Run(engine);
    // Backdrop canvases first, then the world, then the UI above it.
    std::vector<DrawItem> out = std::move(walk.back);
    out.insert(out.end(), walk.world.begin(), walk.world.end());
    out.insert(out.end(), walk.ui.begin(), walk.ui.end());
    return out;
}

}  // namespace cs
