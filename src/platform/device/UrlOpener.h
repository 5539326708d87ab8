// Opening an address outside the game (the privacy policy, the store page). Only https
// addresses are accepted, and they leave the game only after a grown-up passes a small gate:
// holding a button for three seconds on an overlay the engine shows above everything. The
// address is then handed to the desktop's opener (xdg-open) as one argument, never through a
// shell. Every request is recorded on the Opened channel, whether or not it was let through; a
// headless run never starts a program, it logs "open URL" when the gate was passed.
//
// The same gate guards the grown-up's switches of the settings panel (AskGrownUp): there nothing
// leaves the game, and what the grown-up came for runs once the button has been held.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/engine/Components.h"

namespace cs {

struct UrlOpener {
    // Asks to open the address. False when it is refused outright (not an https address).
    // `onOpened` runs only once the address has really been handed on: the gate passed and the
    // desktop's opener started (headless: the gate passed). A gate closed unpassed runs nothing.
    static bool Open(const std::string& url, std::function<void()> onOpened = {});
    // Shows the gate for something that stays inside the game; `onPassed` runs once it is passed.
    // It must not hold on to a scene object: the gate outlives scene loads.
    static void AskGrownUp(std::function<void()> onPassed);
    // Asks to open one of the game's own folders (where a shared picture was saved) in the
    // desktop's file manager, behind the same gate, as a file:// address. The folder is one the
    // game chose, never a name from outside; it must exist. False when it does not.
    static bool OpenFolder(const std::filesystem::path& folder);
    // Whether the text is an address we hand on: https, no spaces, quotes or control characters.
    static bool IsAcceptable(const std::string& url);

private:
    // The grown-up gate for an address already accepted; the address leaves once it is passed.
    static bool ShowGate(const std::string& url, std::function<void()> onPassed);
};

// The grown-up check shown before an address leaves the game.
class ParentalGate : public Component {
public:
    std::string url;                  // the address to hand on; empty for a switch inside the game
    std::function<void()> onPassed;   // after the address left (or at once when there is none)
    float holdSeconds = 3.0f;
    float held = 0.0f;
    bool holding = false;
    Image* fill = nullptr;  // the ring that fills while held

    void Hold() { holding = true; }
    void Release() {
        holding = false;
        held = 0.0f;
    }
    void Close();
    void Update() override;

    static void Describe(FieldSet<ParentalGate>& f) {
        f.State("url", &ParentalGate::url);
        f.State("held", &ParentalGate::held);
        f.Method("Hold", &ParentalGate::Hold);
        f.Method("Release", &ParentalGate::Release);
        f.Method("Close", &ParentalGate::Close);
    }
};

}  // namespace cs
