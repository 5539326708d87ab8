// The renderer: draws what the loaded scenes say to draw, from plain data. It walks the scenes
// (active scene first), builds a draw list — world sprites sorted by their order, then by
// hierarchy; then UI graphics sorted by their canvas's sorting order, then by hierarchy; UI above
// world — and draws it through an SDL_Renderer it does not own (accelerated, software, or a
// software renderer on a memory surface for headless screenshots).
//
// Sprites are our SVG files, rasterised by SDL2_image at the size they take on the screen,
// rounded up to a half-octave step from the size they are laid out at (that size itself is a
// step, drawn texel for texel), so art stays crisp on HiDPI screens while scale tweens do not
// rasterise every frame. World sprites are
// drawn at 100 reference pixels per world unit through the main camera; UI graphics fill their
// node's rectangle (UI world coordinates are screen pixels, origin bottom left). Text is SDL2_ttf
// with Comfortaa (DejaVu Sans as a fallback; no text at all, with one log line, without either).
// Particles are drawn in their system's layer and order, each a sprite (or a soft round dot)
// placed by ParticleSystem::DrawTransform().
//
// Sprite masks: SDL2's renderer has no stencil buffer and the software renderer has no custom
// blend modes, so a masked sprite is composed on the CPU, in the sprite's own texture space: for
// each texel of the sprite's raster, every active mask that overlaps it is sampled where that
// texel lies, the texel's alpha is multiplied by the masks' union coverage (or by its complement),
// and the result is drawn in the sprite's place like any sprite texture (tint and all). It is
// redone only when the masks move relative to the sprite, or either changes its raster: moving
// the camera (the eating screen's shake) or the sprite and its masks together costs nothing.
// A mask cuts where its node stands: a press's dip (Engine::PressScale, drawing only) does not
// move it, so the tap that takes a bite does not compose the cake again every frame of the dip.
// Masks switched off right under a shown node are masks to come (an eating cake's bites): their
// art and the masked sprites' pixels are made ahead on the workers, and after each frame the
// masked sprites are composed ahead with the next of them (RenderCommon.h, NextMasks), a little
// a frame, so the frame a bite comes in finds its compositions made.
// Limits: masks act on world sprites only (not on UI or particles); the mask shape is its sprite's
// alpha, soft edges included (no alpha cut-off); every mask acts on every masked sprite; the
// mask's edge is as sharp as the sprite's raster; the cost of a change is proportional to the
// sprite's raster.
//
// Free-draw surfaces (PaintSurface): a sprite whose node has one is drawn as the surface's painted
// pixels, in the sprite's place, size, order, tint and masking (nothing before the first stroke),
// from a streaming texture uploaded again only when the surface's revision changes.
//
// Depends on SDL2, SDL2_image and SDL2_ttf (only in Renderer.cpp), the scene graph and the
// engine's components. Everything runs on the thread that owns the SDL_Renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

struct SDL_Renderer;

namespace cs {

class Engine;
class Component;

enum class DrawKind { Sprite, Image, Text, Particles };

// One thing to draw, in the order of the draw list.
struct DrawItem {
    DrawKind kind = DrawKind::Sprite;
    const Component* component = nullptr;
    const Node* node = nullptr;
    bool ui = false;
    int sortKey = 0;              // world: the graphic's order; UI: its canvas's sorting order
    uint64_t hierarchyIndex = 0;  // depth-first position across the loaded scenes
    Affine world;                 // the node's world matrix
    float canvasScale = 1.0f;     // UI: the scale factor of its root canvas
    bool clipped = false;         // UI under a scrolling viewport: drawn only inside `clip`
    Rect clip;                    // screen pixels, y up
};

// The draw list of the engine's loaded scenes, bottom first. Inactive nodes, disabled components,
// sprites without art and UI graphics outside an (enabled) canvas are left out.
std::vector<DrawItem> BuildDrawList(const Engine& engine);

// Where an item of the draw list lands on the screen: the bounds of its sprite or rectangle in
// screen pixels (origin bottom left, y up), as drawn (a pressed node's dip included). Particles
// give an empty rectangle at their node's origin.
Rect DrawnBounds(const Engine& engine, const DrawItem& item);

// A picture in memory: 8-bit RGBA, rows from the top, no padding.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    bool Empty() const { return width <= 0 || height <= 0; }
};

struct RenderStats {
    int items = 0;           // draw-list entries of the last frame
    int drawCalls = 0;       // SDL copy / geometry / fill calls of the last frame
    int rasterised = 0;      // SVG rasterisations since the renderer was made
    int textRendered = 0;    // text textures rendered since the renderer was made
    int textStandIns = 0;    // label draws from another size's texture, scaled, while their own waited (workers only)
    int maskComposed = 0;    // masked sprites composed on the CPU since the renderer was made
    int maskComposedInPart = 0;  // of them, composed again only where new masks lie
    int maskComposedAhead = 0;   // masked sprites composed ahead with the masks to come (not counted above)
    int paintedUploads = 0;  // free-draw surfaces' pictures uploaded since the renderer was made
    size_t textureBytes = 0;     // every texture the renderer keeps (sprites, text, painted surfaces, compositions), now
    size_t peakTextureBytes = 0; // the most textureBytes has been since the renderer was made
};

// One SDL draw call the renderer issued, as plain data: the benchmark replays these with bare
// SDL calls (RenderBaseline.h) to measure what the scene walk and the bookkeeping cost.
struct RecordedDraw {
    // Clip: SDL's clip rectangle from here on, src* the rectangle (flip 0: none). Deferred frames
    // only (Renderer::DeferDraws); RecordInto never sees one.
    enum class Op { Copy, CopyEx, Geometry, Fill, Clip } op = Op::Copy;
    void* texture = nullptr;  // SDL_Texture*, owned by the renderer
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    float dstX = 0.0f, dstY = 0.0f, dstW = 0.0f, dstH = 0.0f;
    double angle = 0.0;
    int flip = 0;                  // SDL_RendererFlip
    uint8_t r = 255, g = 255, b = 255, a = 255;
    std::vector<float> vertices;   // Geometry: x, y, u, v per vertex (colour as above)
    std::vector<int> indices;
    int blend = 1;  // the texture's SDL_BlendMode when the call was made (deferred frames only)
    int scale = 1;  // the texture's SDL_ScaleMode when the call was made (deferred frames only)
};

class Renderer {
public:
    // `sdl` may be null at first (the window's start, while the OpenGL context is being made):
    // such a renderer draws nothing, but QueueArt already sends the art to the workers; Attach
    // then gives it the SDL renderer, and the art rasterised meanwhile becomes its textures.
    explicit Renderer(SDL_Renderer* sdl);
    ~Renderer();
    void Attach(SDL_Renderer* sdl);
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Where the game's screen sits in the renderer's output, in output pixels (the letterbox).
    // Until set, the whole output. The engine's screen size should equal w x h.
    void SetViewport(int x, int y, int w, int h);
    // Draws one frame of the engine's loaded scenes into the viewport; does not present.
    void Draw(const Engine& engine);
    // Draws a few lines of plain text in a dark box at the viewport's top left, over whatever was
    // drawn (the window's frame-time overlay). Not part of the scene: never in BuildDrawList.
    void DrawOverlayText(const std::string& text);
    // Reads the viewport of what was drawn last (before presenting).
    bool ReadPixels(RgbaImage& out) const;
    const RenderStats& Stats() const;
    // While set, every draw call of Draw is appended here as plain data.
    void RecordInto(std::vector<RecordedDraw>* out);
    // While `into` is set, Draw makes no SDL draw call: it keeps the frame's calls there, textures
    // made and all, and puts off the frame's pruning of what it did not draw; EndDeferred then
    // makes the calls or leaves them. The window leaves a frame that shows nothing new unmade.
    void DeferDraws(std::vector<RecordedDraw>* into);
    // After a deferred Draw: makes its calls into the viewport when `draw`, then prunes.
    void EndDeferred(bool draw);
    // Frees every cached texture (they are made again on demand).
    void DropCaches();
    // Rasterises SVG art on `threads` worker threads from now on (0, the default: on the drawing
    // thread, as headless runs do). With workers a frame never waits for a size of a sprite it
    // has drawn before (another size stands in, scaled), and waits at most `waitBudgetMs` in all
    // for sprites it has never drawn. It makes textures of the finished art for about
    // `uploadBudgetMs` and renders labels whose size changed (a resize) for about `textBudgetMs`,
    // at least one of each a frame; until then a label draws its previous size's texture,
    // scaled. A label never drawn before is rendered at once. The pixels are the same either way
    // once everything has arrived.
    void UseRasterWorkers(int threads, double waitBudgetMs = 8.0, double uploadBudgetMs = 4.0, double textBudgetMs = 3.0);
    // The number of workers for this machine: one per core beyond the drawing thread, 2 to 4.
    static int SuggestedRasterWorkers();
    // Before a first frame: queues every sprite the loaded scenes would draw now on the workers,
    // all at once, and waits (at most `budgetMs`) until each has a size ready: a big picture's
    // half-size preview, drawn scaled until its own size follows. Without workers it does nothing.
    void PrepareArt(const Engine& engine, double budgetMs);
    // The same queueing without the wait (PrepareArt later waits for these too). Without workers
    // it does nothing.
    void QueueArt(const Engine& engine);
    // Waits (at most `budgetMs`) for every rasterisation queued so far and makes its texture,
    // and renders every label put off so far.
    void FinishArt(double budgetMs);
    // Whether every size the frames asked for is drawn from its own texture: nothing is queued,
    // being rasterised or waiting to be made a texture (always, without workers).
    bool ArtSettled() const;
    // While held, the workers start nothing (tests: frames drawn before a size is ready).
    void HoldRasterWorkers(bool held);
    SDL_Renderer* Sdl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cs
