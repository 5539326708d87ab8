// The layers of the game's screen that do not move, kept drawn in a texture the size of the play
// area: the calls below the first change (PresentGate.h) of three frames in four of the last
// second's, when they cover the picture one and a half times or more (a backdrop, the kitchen,
// the furniture, the sheet under a popup). A frame whose change lies lower draws them again from
// its own calls; two such frames running are drawn whole, so an animation low down costs no more
// than it did before. Nothing is kept until eight frames have come since the last change of the
// whole picture (a bite, a stroke, a new screen). A frame then copies that texture whole, as a
// bare SDL program's frame copies its one full-screen picture, and draws only the calls above it.
// On the oven a child is waiting at, a hint pulses and a glow fades above two thirds of the
// screen's calls; drawing all of them for it cost llvmpipe about twice the bare program's frame.
// The texture is drawn again only when something below the first change changes; where the
// renderer cannot draw into a texture, each frame is drawn whole as before.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/render/PresentGate.h"
#include "platform/render/Renderer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace cs {

class RetainedScreen {
public:
    explicit RetainedScreen(SDL_Renderer* sdl);
    ~RetainedScreen();
    RetainedScreen(const RetainedScreen&) = delete;
    RetainedScreen& operator=(const RetainedScreen&) = delete;

    // Draws the frame's deferred `draws` (a `width` x `height` picture) into the back buffer with
    // its top left at x, y (output pixels): the kept layers and the calls above them, or all of them.
    void Draw(const std::vector<RecordedDraw>& draws, const FrameChange& change, int width, int height, int x, int y);
    // The renderer's targets were reset: the kept layers are gone.
    void Lost();
    // The kept layers' texture memory (0 without one).
    size_t Bytes() const;
    // How many of the last frame's calls came from the kept layers (0: drawn whole).
    size_t KeptCalls() const { return valid_ ? layers_ : 0; }

private:
    bool Make(int width, int height);

    SDL_Renderer* sdl_;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;
    bool valid_ = false;     // the texture holds the first `layers_` calls of the last frame presented
    size_t layers_ = 0;
    static constexpr size_t kWindowFrames = 60;
    static constexpr size_t kSettledFrames = 8;  // frames presented since the last whole change before anything is kept
    std::vector<size_t> recent_;  // the first change of the last frames presented, oldest first
    bool redrewLast_ = false;     // the last frame drew the kept layers again for a change below them
    bool failed_ = false;    // no target textures here: frames are drawn whole
};

}  // namespace cs
