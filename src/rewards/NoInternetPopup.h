// The no-internet gate: while the device has no network connection, the game waits behind a
// friendly popup, frozen (time scale 0) and silent, and it goes on by itself within two seconds of
// the connection coming back, or at once on the popup's retry button when there is one. The
// publisher can switch the gate off with the remote setting "Internet" (anything but "true",
// read once as the gate starts).
//
// The check runs every 2 s of real time, so the pause cannot stop it. The gate lives on its own
// root with its own canvas above the game's and is kept across scene loads: the first one of a
// run is the gate, and the copy each later game scene brings steps aside, so there is never a
// second gate over the first and a scene load while offline does not begin a second pause.
// Opening, it remembers the time scale in force and gives that one back when it closes (a game
// paused for another reason stays paused); the volume comes back from "SoundPref", so a muted game
// stays muted. Switched off or destroyed while shown, it gives both back at once.
// The popup's own art moves in real time (its bob), never by tweens, which the pause freezes.
// Depends on the engine's reachability and remote settings, the store and the platform log.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class NoInternetPopup : public InstancedBehaviour<NoInternetPopup, InstanceWins::First> {
public:

    Node* Popup = nullptr;  // shown while offline
    Node* Bob = nullptr;    // optional: the art that bobs gently while the popup shows

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The popup's retry button: online at once when there is a connection, else nothing.
    void Retry();
    bool Showing() const { return showing_; }

    static void Describe(FieldSet<NoInternetPopup>& f) {
        f.Bind("Popup", &NoInternetPopup::Popup).Required();
        f.Bind("Bob", &NoInternetPopup::Bob);
        f.State("enabledByRemote", &NoInternetPopup::enabledByRemote_);
        f.State("showing", &NoInternetPopup::showing_);
        f.State("heldTimeScale", &NoInternetPopup::heldTimeScale_);
        f.Method("Retry", &NoInternetPopup::Retry);
    }

private:
    Sequence Check();
    void GoOnline();
    void GoOffline();
    bool enabledByRemote_ = false;
    bool showing_ = false;
    bool steppedAside_ = false;
    float heldTimeScale_ = 1.0f;  // the time scale in force when the popup opened
    double shownAt_ = 0.0;        // real seconds, for the bob
};

}  // namespace cs
