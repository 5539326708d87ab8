// ScreenNotice: a short line for the grown-up at the bottom of the screen, over every scene, for a
// few seconds of real time; the engine shows the store's "cannot save" this way. It is recorded as a
// toast too, so the headless driver and the tests see it. It takes no touches, so the game underneath
// plays on. Depends on the engine's UI components (Canvas, Image, Text).
#pragma once

#include <string>

namespace cs {

class Engine;

// Shows `text` for `seconds` of real time.
void ShowScreenNotice(Engine& engine, const std::string& text, float seconds = 10.0f);

}  // namespace cs
