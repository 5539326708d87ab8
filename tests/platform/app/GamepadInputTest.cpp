// The window's keyboard reader (app/GamepadInput.h) on SDL events made by hand: the arrows, Enter
// and Space become the ring's controls; a key pressed and let go between two frames still counts
// as held for one frame; key repeats and other keys are not its; losing the focus lets go of all.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/app/GamepadInput.h"

namespace cs {
namespace {

SDL_Event Key(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST(GamepadInput, KeysAreHeldUntilLetGoAndAQuickStrokeCountsForOneFrame) {
    KeyboardAndPads keys;
    EXPECT_TRUE(keys.OnEvent(Key(SDLK_LEFT, true)));
    EXPECT_TRUE(keys.Fill().left);
    EXPECT_TRUE(keys.Fill().left) << "held until let go";
    keys.OnEvent(Key(SDLK_LEFT, false));
    EXPECT_FALSE(keys.Fill().left);

    // Down and up between two frames: one frame held, then nothing.
    keys.OnEvent(Key(SDLK_RETURN, true));
    keys.OnEvent(Key(SDLK_RETURN, false));
    EXPECT_TRUE(keys.Fill().press);
    EXPECT_FALSE(keys.Fill().press);

    struct Case {
        SDL_Keycode key;
        bool ControlsInput::*control;
    } cases[] = {{SDLK_UP, &ControlsInput::up},       {SDLK_DOWN, &ControlsInput::down}, {SDLK_RIGHT, &ControlsInput::right},
                 {SDLK_SPACE, &ControlsInput::press}, {SDLK_KP_ENTER, &ControlsInput::press}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        keys.OnEvent(Key(c.key, true));
        EXPECT_TRUE(keys.Fill().*c.control);
        keys.OnEvent(Key(c.key, false));
        EXPECT_FALSE(keys.Fill().*c.control);
    }
}

TEST(GamepadInput, RepeatsAndOtherKeysAreNotTheRingsAndFocusLossLetsGo) {
    KeyboardAndPads keys;
    EXPECT_FALSE(keys.OnEvent(Key(SDLK_ESCAPE, true))) << "Escape stays the window's back key";
    EXPECT_FALSE(keys.OnEvent(Key(SDLK_F11, true)));
    keys.OnEvent(Key(SDLK_SPACE, true));
    keys.OnEvent(Key(SDLK_SPACE, false));
    EXPECT_TRUE(keys.Fill().press);
    keys.OnEvent(Key(SDLK_SPACE, true, true));  // the system's key repeat is no new press
    EXPECT_FALSE(keys.Fill().press);
    keys.OnEvent(Key(SDLK_UP, true));
    keys.OnEvent(Key(SDLK_SPACE, true));
    keys.Release();
    const ControlsInput after = keys.Fill();
    EXPECT_FALSE(after.press || after.up || after.down || after.left || after.right);
}

}  // namespace
}  // namespace cs
