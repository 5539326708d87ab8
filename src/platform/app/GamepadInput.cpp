// The window's keyboard and gamepads; see GamepadInput.h.
#include "platform/app/GamepadInput.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/services/Services.h"

namespace cs {

// Turns SDL key and game-controller events into one ControlsInput a frame. OnEvent records ups and
// downs in Held latches, one set for the keyboard and one per open pad, and Fill then reads and
// re-arms those latches, so it belongs once a frame, after the events. Sticks have no latch: Fill
// asks SDL for their position at that moment. Pads are opened and closed by their device events,
// and the destructor closes those still open before it stops the subsystem they belong to.
KeyboardAndPads::~KeyboardAndPads() {
    for (Pad& p : pads_)
        if (p.controller) SDL_GameControllerClose(p.controller);
    if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool KeyboardAndPads::StartPads() {
    // SDL counts subsystem starts, and the destructor quits once, so a second call must not start
    // it again.
    if (padsStarted_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log(std::string("window: no gamepads (") + SDL_GetError() + "); the keyboard plays as well");
        return false;
    }
    padsStarted_ = true;  // pads already plugged in arrive as "added" events
    return true;
}

bool KeyboardAndPads::OnEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is no new press: passed on, it would set a key held again after Release
            // had let it go.
            if (e.key.repeat) return true;
            const bool down = e.type == SDL_KEYDOWN;
            switch (e.key.keysym.sym) {
                case SDLK_UP: up_.Set(down); return true;
                case SDLK_DOWN: down_.Set(down); return true;
                case SDLK_LEFT: left_.Set(down); return true;
                case SDLK_RIGHT: right_.Set(down); return true;
                case SDLK_RETURN:
                case SDLK_KP_ENTER: enter_.Set(down); return true;
                case SDLK_SPACE: space_.Set(down); return true;
                default: return false;
            }
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // For an added pad, which is a device index; the removed and button events carry the
            // instance id instead, so that id is what gets stored and compared.
            SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
            if (!c) return true;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            for (const Pad& p : pads_)
                if (p.id == id) {
                    // SDL counts opens of the same controller, so this gives back only the extra
                    // one and the stored pointer stays valid.
                    SDL_GameControllerClose(c);  // already open (added twice at the start)
                    return true;
                }
            Pad pad;
            pad.controller = c;
            pad.id = id;
            pads_.push_back(pad);
            const char* name = SDL_GameControllerName(c);
            Log(std::string("window: gamepad plugged in: ") + (name ? name : "unnamed"));
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it)
                if (it->id == e.cdevice.which) {
                    SDL_GameControllerClose(it->controller);
                    pads_.erase(it);
                    Log("window: gamepad unplugged");
                    break;
                }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            for (Pad& p : pads_) {
                if (p.id != e.cbutton.which) continue;
                switch (e.cbutton.button) {
                    case SDL_CONTROLLER_BUTTON_A: p.a.Set(down); break;
                    case SDL_CONTROLLER_BUTTON_B: p.b.Set(down); break;
                    case SDL_CONTROLLER_BUTTON_DPAD_UP: p.dpUp.Set(down); break;
                    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: p.dpDown.Set(down); break;
                    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: p.dpLeft.Set(down); break;
                    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: p.dpRight.Set(down); break;
                    default: break;
                }
            }
            return true;
        }
        default:
            return false;
    }
}

ControlsInput KeyboardAndPads::Fill() {
    ControlsInput keys;
    keys.up = up_.Take();
    keys.down = down_.Take();
    keys.left = left_.Take();
    keys.right = right_.Take();
    // Both are taken before they are joined: inside the || a held Enter would skip Space's Take,
    // and its old tap would show up as a press in a later frame.
    const bool enter = enter_.Take(), space = space_.Take();
    keys.press = enter || space;
    for (Pad& p : pads_) {
        PadState s;
        s.plugged = true;
        s.a = p.a.Take();
        s.b = p.b.Take();
        s.dpUp = p.dpUp.Take();
        s.dpDown = p.dpDown.Take();
        s.dpLeft = p.dpLeft.Take();
        s.dpRight = p.dpRight.Take();
        const auto axis = [&](SDL_GameControllerAxis a) {
            // The axis runs from -32768 to 32767, so full left or up gives about -1.00003, which
            // the clamp brings to -1.
            return std::clamp(static_cast<float>(SDL_GameControllerGetAxis(p.controller, a)) / 32767.0f, -1.0f, 1.0f);
        };
        s.leftX = axis(SDL_CONTROLLER_AXIS_LEFTX);
        s.leftY = axis(SDL_CONTROLLER_AXIS_LEFTY);
        // Each pad is folded into the result so far, keyboard first.
        keys = CombineControls(keys, s);
    }
    return keys;
}

// A fresh Held also drops a tap that Fill has not yet taken. A key still physically down counts
// again only after its next non-repeat down event.
void KeyboardAndPads::Release() {
    for (Held* h : {&up_, &down_, &left_, &right_, &enter_, &space_}) *h = Held{};
    for (Pad& p : pads_)
        for (Held* h : {&p.a, &p.b, &p.dpUp, &p.dpDown, &p.dpLeft, &p.dpRight}) *h = Held{};
}

}  // namespace cs
