// The window's keyboard and gamepads, read into the ControlsInput the engine's focus ring plays
// with (platform/engine/FocusRing.h): the arrow keys and Enter or Space, and every game controller
// SDL knows (its game-controller layout: d-pad, left stick, A, B). Pads may come and go while the
// game runs; with none plugged in nothing changes. A key or button pressed and let go within one
// frame still reaches the game as held for one frame, as a mouse click does.
#pragma once

#include <SDL2/SDL.h>

#include <vector>

#include "platform/engine/FocusRing.h"

namespace cs {

class KeyboardAndPads {
public:
    KeyboardAndPads() = default;
    ~KeyboardAndPads();
    KeyboardAndPads(const KeyboardAndPads&) = delete;
    KeyboardAndPads& operator=(const KeyboardAndPads&) = delete;

    // Starts SDL's game-controller subsystem (after the audio device has opened: nothing else
    // starts a subsystem before it). False when SDL has none; the keyboard works either way.
    bool StartPads();
    // True when the event was a key, button or pad event this reads.
    bool OnEvent(const SDL_Event& e);
    // This frame's controls.
    ControlsInput Fill();
    // Focus lost: nothing stays held behind the game's back.
    void Release();

private:
    struct Held {
        bool now = false;
        bool since = false;  // went down since the last frame
        void Set(bool down) {
            if (down) since = true;
            now = down;
        }
        bool Take() {
            const bool v = now || since;
            since = false;
            return v;
        }
    };
    Held up_, down_, left_, right_, enter_, space_;
    struct Pad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        Held a, b, dpUp, dpDown, dpLeft, dpRight;
    };
    std::vector<Pad> pads_;
    bool padsStarted_ = false;
};

}  // namespace cs
