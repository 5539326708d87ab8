// The foil offers; see FoilObj.h.
#include "decorate/FoilObj.h"

#include "app/VideoReward.h"
#include "ads/RewardVideoAdCaller_ZK.h"
#include "app/MainController.h"
#include "decorate/DecorShared.h"
#include "platform/engine/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Physics2D.h"

namespace cs {

namespace {

// Forwards a tap to the video caller and, as a separate entry, plays the foil over the cake as a
// timed sequence. The tap never starts that sequence; FoilWork does, and Wrap then suspends twice,
// for 0.3 + 1.015 = 1.315 s in all. Both classes share the helpers below, and Wrapping and
// StartWrapping accept the null that FoilAt gives for a bad index.
constexpr float kWrapDelay = 0.3f;
constexpr float kWrapTime = 1.015f;

// The foil of this offer, or null (with a log line) when the index is outside the list: a content
// fault must not stop the order.
Node* FoilAt(const std::vector<Node*>& foils, int index, const char* who) {
    // The sign is tested before the cast, which would turn -1 into a huge size. With two foils,
    // index 2 fails the size test; an unset entry counts as missing too.
    if (index < 0 || static_cast<size_t>(index) >= foils.size() || !foils[static_cast<size_t>(index)]) {
        Log(std::string(who) + ": no foil " + std::to_string(index));
        return nullptr;
    }
    return foils[static_cast<size_t>(index)];
}

// Borrowed from the foil's child list, which keeps ownership.
Node* Wrapping(Node* foil) { return foil && !foil->Children().empty() ? foil->Children().front().get() : nullptr; }

void StartWrapping(Node* foil) {
    if (Node* wrap = Wrapping(foil))
        if (auto* animator = wrap->Get<Animator>()) animator->SetEnabled(true);
}

void AskForVideo(Node* node) {
    if (auto* caller = node->Get<RewardVideoAdCaller_ZK>()) caller->CallRewardedVideo();
    else Log("foil offer: no RewardVideoAdCaller_ZK on " + node->Path());
}

// The offer is used once: no more taps from here on.
void RemoveCollider(Node* node) {
    if (auto* box = node->Get<BoxCollider2D>()) Engine::Current().Destroy(box);
}

SoundSource* FoilSound() { return decor::Main() ? decor::Main()->FoilSound : nullptr; }

// Whether the wrap may start: the badge is still offered (not withdrawn with the decorating).
bool StillOffered(Node* node, const char* who) {
    if (node->ActiveInHierarchy()) return true;
    Log(std::string(who) + ": the decorating is over; no foil now");
    return false;
}

// A running wrap has taken the collider; only an untouched badge is put away.
void WithdrawBadge(Node* node) {
    if (node->Get<BoxCollider2D>()) node->SetActive(false);
}

}  // namespace

void FoilObj::OnPointerClick(const PointerEvent&) { AskForVideo(node); }

void FoilObj::FoilWork() {
    if (StillOffered(node, "FoilObj")) StartSequence(Wrap());
}

void FoilObj::Withdraw() { WithdrawBadge(node); }

Sequence FoilObj::Wrap() {
    // Comes before the first wait, so the offer is closed while the wrapping still plays.
    RemoveCollider(node);
    Node* foil = FoilAt(AllFoils, Fnmbr, "FoilObj");
    decor::SetActive(foil, true);
    decor::Play(FoilSound());
    co_await Wait(kWrapDelay);
    StartWrapping(foil);
    co_await Wait(kWrapTime);
    decor::Stop(FoilSound());
    decor::SetActive(Wrapping(foil), false);
    node->SetActive(false);
}

void FoilObj2::OnPointerClick(const PointerEvent&) { AskForVideo(node); }

void FoilObj2::FoilWork() {
    if (StillOffered(node, "FoilObj2")) StartSequence(Wrap());
}

void FoilObj2::Withdraw() { WithdrawBadge(node); }

Sequence FoilObj2::Wrap() {
    RemoveCollider(node);
    // One index serves both tiers, but each list is checked on its own: a missing foil in one
    // leaves the other tier's foil in place.
    Node* first = FoilAt(AllFoils, Fnmbr, "FoilObj2");
    Node* second = FoilAt(AllFoils2, Fnmbr, "FoilObj2");
    decor::SetActive(first, true);
    decor::SetActive(second, true);
    decor::Play(FoilSound());
    co_await Wait(kWrapDelay);
    StartWrapping(first);
    StartWrapping(second);
    co_await Wait(kWrapTime);
    decor::SetActive(Wrapping(first), false);
    decor::SetActive(Wrapping(second), false);
    decor::Stop(FoilSound());
    node->SetActive(false);
}

// The foil offer: the offer on the button's own object wraps the cake.
static const VideoReward* const kFoilRow = RegisterVideoReward({"Foil", WithoutAdverts::PayAtOnce, [](const VideoRewardCall& call) {
                                                                 if (auto* foil = call.button->Get<FoilObj>()) foil->FoilWork();
                                                                 else if (auto* foil2 = call.button->Get<FoilObj2>()) foil2->FoilWork();
                                                             }});

}  // namespace cs

using cs::FoilObj;
using cs::FoilObj2;
CS_REGISTER_COMPONENT(FoilObj)
CS_REGISTER_COMPONENT(FoilObj2)
