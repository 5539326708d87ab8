// What a rewarded video pays. Each screen that pays from a video declares its own row beside its
// code (`RegisterVideoReward`, at start-up): a name for scene files, what happens with adverts
// switched off, and the typed payment. A rewarded button names its row in the scene file
// ("reward": "GiftPop"); a name no screen declared is a load error naming the file, node and
// field. The advert layer calls the row it was given and knows no screen.
// Depends on the engine's fields and nodes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/Node.h"

namespace cs {

// With adverts switched off (the grown-up's or the packager's switch) a reward either comes at the
// tap (what comes once an order or on its own pace, and whose button or popup goes as it pays) or
// its button hides (what a tap could repeat for free).
enum class WithoutAdverts { PayAtOnce, Hide };

// The rewarded button's settings a payment may read.
struct VideoRewardCall {
    Node* button = nullptr;             // the rewarded button's object
    Node* receiver = nullptr;           // the object whose behaviour is paid (the button's ObjScript)
    int hearts = 0;                     // the button's HeartNumbers
    Node* buttonToSwitchOff = nullptr;  // the button's BtnToFalse
};

struct VideoReward {
    std::string name;
    WithoutAdverts withoutAdverts = WithoutAdverts::PayAtOnce;
    std::function<void(const VideoRewardCall&)> pay;
};

// Keeps the row for the run and returns it; a second row of one name is a programming error
// (std::logic_error, at start-up).
const VideoReward* RegisterVideoReward(VideoReward row);
// The row of that name, or null.
const VideoReward* FindVideoReward(const std::string& name);
std::vector<std::string> VideoRewardNames();

// A payment on the behaviour `Screen` of the receiver object: nothing when there is none.
template <class Screen> std::function<void(const VideoRewardCall&)> PayOnReceiver(void (Screen::*method)()) {
    return [method](const VideoRewardCall& call) {
        if (Screen* screen = call.receiver ? call.receiver->Get<Screen>() : nullptr) (screen->*method)();
    };
}

std::string LoadVideoReward(const VideoReward*& out, const Json& v);

template <> struct FieldCodec<const VideoReward*> {
    static std::string TypeName() {
        std::string names;
        for (const std::string& name : VideoRewardNames()) names += (names.empty() ? "" : "|") + name;
        return "one of " + names;
    }
    static std::string Load(const VideoReward*& out, const Json& v, LoadContext&) { return LoadVideoReward(out, v); }
    static Json Inspect(const VideoReward* const& v) { return v ? Json(v->name) : Json(nullptr); }
    static void Remap(const VideoReward*&, const CloneMap&) {}
    static Node* RefNode(const VideoReward* const&, size_t) { return nullptr; }
    static bool IsSet(const VideoReward* const& v) { return v != nullptr; }
    static constexpr bool kIsRef = false;
};

}  // namespace cs
