// The driver's time and input commands: wait, frames, clock, tap, press, move, release, hold,
// drag, visit, key, wheel.
#include "platform/driver/Driver.h"
#include "platform/driver/detail/Commands.h"
#include "platform/ads/HouseNetwork.h"
#include "platform/driver/detail/Values.h"

#include "platform/render/Capture.h"
#include "platform/render/Renderer.h"
#include "platform/engine/JsonText.h"
#include "platform/services/RewardedVideoSeam.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>


namespace cs::driverdetail {

namespace {

// Reads "REF" (a required word) and resolves it for input.
Node* AimedNode(ScriptSession& s, CommandArgs& a, std::string& error) {
    std::string ref;
    // A missing word returns null with `error` untouched, while a failed lookup fills it in.
    // Callers tell the two apart with error.empty(): empty becomes a usage error, anything else is
    // reported as it stands. They must therefore pass in an empty string.
    if (!a.Word(ref)) return nullptr;
    return s.ResolveShown(ref, error);
}

// Optional seconds at the end of a line; false when present but not a number of seconds.
bool OptionalSeconds(CommandArgs& a, double fallback, double& out) {
    std::string word;
    // The fallback is stored before the word is read, so a line that ends here succeeds with it. A
    // further word after the number makes the result false.
    out = fallback;
    if (!a.Word(word)) return true;
    return ParseSeconds(word, out) && a.AtEnd();
}

// Moves the pointer in a straight line to `to`, arriving on the last of `seconds` worth of frames
// (at least one), keeping its held state.
void MovePointer(ScriptSession& s, Vec2 to, double seconds) {
    // With 0.05 seconds FramesFor gives 3, so the pointer stops at 1/3, 2/3 and 3/3 of the way,
    // one frame each. With 0 seconds n is 1 and the pointer lands on `to` in a single frame. Each
    // step is measured from the fixed start, so rounding does not build up along the way.
    const int64_t n = std::max<int64_t>(1, ScriptSession::FramesFor(seconds));
    const Vec2 from = s.PointerPosition();
    for (int64_t i = 1; i <= n; ++i) {
        s.SetPointer(Lerp(from, to, static_cast<float>(i) / static_cast<float>(n)), s.PointerHeld());
        s.RunFrames(1);
    }
}

CommandResult PointerIsDown() { return CommandResult::Error("the pointer is already down; release it first"); }

}  // namespace

// ---- time ----

CommandResult CmdWait(ScriptSession& s, CommandArgs& a) {
    std::string word;
    if (!a.Word(word) || !a.AtEnd()) return CommandResult::BadUsage();
    double seconds = 0.0;
    if (!ParseSeconds(word, seconds)) return CommandResult::Error("wait needs seconds (0 or more), not '" + word + "'");
    // The time is rounded to whole frames: 0.5 runs 30 frames, while 0 or 0.008 runs none.
    s.RunFrames(ScriptSession::FramesFor(seconds));
    return CommandResult::Done();
}

CommandResult CmdFrames(ScriptSession& s, CommandArgs& a) {
    std::string word;
    if (!a.Word(word) || !a.AtEnd()) return CommandResult::BadUsage();
    int64_t n = 0;
    // The upper bound is kMaxSeconds at 60 frames a second, the same cap that FramesFor puts on
    // durations. RunFrames has no cap of its own.
    if (!ParseInt64(word, n) || n < 0 || n > static_cast<int64_t>(kMaxSeconds * 60.0))
        return CommandResult::Error("frames needs a whole number of frames, not '" + word + "'");
    s.RunFrames(n);
    return CommandResult::Done();
}

CommandResult CmdClock(ScriptSession& s, CommandArgs& a) {
    std::string word;
    if (!a.Word(word) || !a.AtEnd()) return CommandResult::BadUsage();
    // The length check guarantees a character after the sign, which number.back() below needs:
    // back() on an empty view is undefined.
    if (word.size() < 2 || (word[0] != '+' && word[0] != '-'))
        return CommandResult::Error("clock needs +SECONDS or -SECONDS (s, m, h or d may follow), not '" + word + "'");
    std::string_view number = std::string_view(word).substr(1);
    double unit = 1.0;
    switch (number.back()) {
        case 's': unit = 1.0; break;
        case 'm': unit = 60.0; break;
        case 'h': unit = 3600.0; break;
        case 'd': unit = 86400.0; break;
        // Unit 0 marks a last character that is not a unit letter; it stays in the number and the
        // unit falls back to seconds. So "+90m" becomes 90 * 60 = 5400 seconds and "+45" stays 45
        // seconds.
        default: unit = 0.0; break;
    }
    if (unit != 0.0) number.remove_suffix(1);
    else unit = 1.0;
    double seconds = 0.0;
    // The cap applies to the product, not to the number typed: "+2d" is tested as 172800 seconds.
    // The sign was cut off above, so the size is checked the same way in both directions.
    if (!ParseSeconds(number, seconds) || seconds * unit > kMaxSeconds)
        return CommandResult::Error("clock needs +SECONDS or -SECONDS (s, m, h or d may follow), not '" + word + "'");
    if (!s.Clock().TryAdvance(word[0] == '-' ? -seconds * unit : seconds * unit))
        return CommandResult::Error("clock " + word + " would move the clock " + (word[0] == '-' ? "before year 1" : "past year 9999") +
                                    " (it is " + FormatIsoLocal(s.Clock().Now()) + ")");
    return CommandResult::Done();
}

// ---- input ----

CommandResult CmdTap(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* node = AimedNode(s, a, error);
    if (!node) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    if (!a.AtEnd()) return CommandResult::BadUsage();
    // Refused before anything changes, since setting an already held pointer to held would give
    // the game no new press.
    if (s.PointerHeld()) return PointerIsDown();
    // The point is read once, so the release lands where the press did even if the node moves
    // during the first frame.
    const Vec2 p = s.ScreenPointOf(node);
    s.SetPointer(p, true);
    // Press and release need a frame each. RunFrames hands the engine only the state at the start
    // of a frame, so without this call the press would be overwritten unseen.
    s.RunFrames(1);
    s.SetPointer(p, false);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdPress(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* node = AimedNode(s, a, error);
    if (!node) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    if (!a.AtEnd()) return CommandResult::BadUsage();
    if (s.PointerHeld()) return PointerIsDown();
    // The pointer stays down after this command; later moves keep it held until a release.
    s.SetPointer(s.ScreenPointOf(node), true);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdRelease(ScriptSession& s, CommandArgs& a) {
    if (!a.AtEnd()) return CommandResult::BadUsage();
    // Lets go at the current position and needs no target. With the pointer already up this just
    // runs one frame.
    s.SetPointer(s.PointerPosition(), false);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdMove(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* node = AimedNode(s, a, error);
    if (!node) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    double seconds = 0.0;
    if (!OptionalSeconds(a, 0.0, seconds)) return CommandResult::BadUsage();
    // Works with the pointer up or down, because MovePointer carries the held state along. Without
    // a time the move takes one frame.
    MovePointer(s, s.ScreenPointOf(node), seconds);
    return CommandResult::Done();
}

CommandResult CmdHold(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* node = AimedNode(s, a, error);
    if (!node) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    std::string word;
    double seconds = 0.0;
    // Unlike the time of a move or drag, the hold time is required.
    if (!a.Word(word) || !ParseSeconds(word, seconds) || !a.AtEnd()) return CommandResult::BadUsage();
    if (s.PointerHeld()) return PointerIsDown();
    const Vec2 p = s.ScreenPointOf(node);
    s.SetPointer(p, true);
    // At least one frame passes with the pointer down, so a hold of 0 seconds behaves like a tap.
    // A hold of 0.5 seconds takes 30 frames held plus one for the release.
    s.RunFrames(std::max<int64_t>(1, ScriptSession::FramesFor(seconds)));
    s.SetPointer(p, false);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdDrag(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* from = AimedNode(s, a, error);
    if (!from) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    Node* to = AimedNode(s, a, error);
    if (!to) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    double seconds = 0.0;
    if (!OptionalSeconds(a, kDefaultDragSeconds, seconds)) return CommandResult::BadUsage();
    if (s.PointerHeld()) return PointerIsDown();
    s.SetPointer(s.ScreenPointOf(from), true);
    s.RunFrames(1);
    // The press gets its own frame before any movement, and the destination is read after that
    // frame, so it includes layout changes the press caused. A drag of 0.5 seconds takes 1 + 30 +
    // 1 frames.
    MovePointer(s, s.ScreenPointOf(to), seconds);
    s.SetPointer(s.PointerPosition(), false);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdVisit(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* parent = AimedNode(s, a, error);
    if (!parent) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    double seconds = 0.0;
    if (!OptionalSeconds(a, kDefaultVisitSeconds, seconds)) return CommandResult::BadUsage();
    // The list is fixed before any frame runs, so children added during the visit are not
    // included.
    std::vector<Node*> children;
    for (const auto& c : parent->Children())
        if (c->ActiveInHierarchy()) children.push_back(c.get());
    if (children.empty()) return CommandResult::Error("'" + parent->name + "' has no shown children to visit");
    // Remembered so that a finger which was down before the visit is still down after it.
    const bool wasHeld = s.PointerHeld();
    const int64_t framesEach = std::max<int64_t>(1, ScriptSession::FramesFor(seconds));
    for (size_t i = 0; i < children.size(); ++i) {
        // A child may have moved or gone while the previous ones were visited.
        if (children[i]->IsDestroyed() || !children[i]->ActiveInHierarchy()) continue;
        const Vec2 target = s.ScreenPointOf(children[i]);
        if (!s.PointerHeld()) {  // not down yet: the finger goes down on the first child
            // The first child gets the press and the same number of frames that each later move
            // takes. If the pointer was held from the start, this branch is skipped and the first
            // child is reached by a move.
            s.SetPointer(target, true);
            s.RunFrames(framesEach);
        } else {
            MovePointer(s, target, seconds);
        }
    }
    // Releases only a press made here. If every child was skipped, the pointer never went down and
    // there is nothing to release.
    if (!wasHeld && s.PointerHeld()) {
        s.SetPointer(s.PointerPosition(), false);
        s.RunFrames(1);
    }
    return CommandResult::Done();
}

CommandResult CmdKey(ScriptSession& s, CommandArgs& a) {
    std::string key;
    if (!a.Word(key) || !a.AtEnd()) return CommandResult::BadUsage();
    if (key != "back") return CommandResult::Error("unknown key '" + key + "' (keys: back)");
    s.PressBackKey();
    // RunFrames passes the back key to a single frame and then clears it, so one frame delivers
    // the whole key press.
    s.RunFrames(1);
    return CommandResult::Done();
}

// The pointer goes over REF and the wheel turns N notches there, in one frame.
CommandResult CmdWheel(ScriptSession& s, CommandArgs& a) {
    std::string ref, word;
    if (!a.Word(ref) || !a.Word(word) || !a.AtEnd()) return CommandResult::BadUsage();
    double notches = 0.0;
    if (!ParseDouble(word, notches) || std::fabs(notches) > 1000.0)
        return CommandResult::Error("wheel needs notches (a number, negative towards the player), not '" + word + "'");
    std::string error;
    // Both words are read before the lookup, so a null node here comes with a filled `error` and
    // needs no usage case.
    Node* node = s.ResolveShown(ref, error);
    if (!node) return CommandResult::Error(error);
    // The held state is kept, so the wheel can turn in the middle of a press.
    s.SetPointer(s.ScreenPointOf(node), s.PointerHeld());
    s.TurnWheel(static_cast<float>(notches));
    s.RunFrames(1);
    return CommandResult::Done();
}

}  // namespace cs::driverdetail
