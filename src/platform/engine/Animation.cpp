// Animation clips and the Animator; see Animation.h.
#include "platform/engine/Animation.h"

#include <algorithm>
#include <optional>

#include "platform/engine/Components.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {
// Poses nodes from keyframed tracks and sends the clips' timed events. Loading the clips field
// queues Validate, which checks clips against the node tree and fills in missing lengths. Play and
// SetTrigger both lead to Begin, which resolves one target per track and shows the pose at time 0;
// Update then advances the time, fires the events it passed and applies the new pose. An event
// handler may call back into the animator, so serial_ is compared after each message to notice
// that. targets_ runs parallel to the current clip's tracks and is rebuilt by Begin.
constexpr int kMaxPassesPerFrame = 64;  // a very short looping clip cannot stall a frame

std::string PropertyName(AnimProperty property) { return FieldCodec<AnimProperty>::Inspect(property).get<std::string>(); }

// A clip's length as authored, or up to its last key or event.
float LengthOf(const AnimationClip& clip) {
    // An authored length wins even over later keys: with length 1 and a last key at 2, the clip
    // ends at 1 and that key only shapes the slope towards it.
    if (clip.length > 0.0f) return clip.length;
    float end = 0.0f;
    for (const AnimationTrack& t : clip.tracks)
        if (!t.keys.empty()) end = std::max(end, t.keys.back().x);
    for (const AnimationEvent& e : clip.events) end = std::max(end, e.time);
    return end;
}

// May give null for a path that leads nowhere, so callers test the result or pass it through
// CanAnimate.
Node* TargetOf(Node* owner, const std::string& path) { return path.empty() ? owner : owner->Find(path); }
}  // namespace

const std::vector<std::pair<std::string, AnimProperty>>& EnumTable<AnimProperty>::Entries() {
    static const std::vector<std::pair<std::string, AnimProperty>> e = {
        {"posX", AnimProperty::PosX},         {"posY", AnimProperty::PosY},     {"scaleX", AnimProperty::ScaleX},
        {"scaleY", AnimProperty::ScaleY},     {"scale", AnimProperty::Scale},   {"rotation", AnimProperty::Rotation},
        {"alpha", AnimProperty::Alpha},       {"fill", AnimProperty::Fill},     {"active", AnimProperty::Active}};
    return e;
}

float AnimationTrack::Sample(float t) const {
    if (keys.empty()) return 0.0f;
    // These two clamps also protect the search below: with t strictly between the first and last
    // key, upper_bound can return neither begin() nor end(), so both neighbours exist.
    if (t <= keys.front().x) return keys.front().y;
    if (t >= keys.back().x) return keys.back().y;
    // Finds the first key later than t. Keys may share a time to make a jump: with (0,0), (1,10),
    // (1,20), (2,20) the value climbs towards 10 and is 20 at exactly t = 1.
    const auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Vec2& k) { return time < k.x; });
    const Vec2 a = *(next - 1);
    const Vec2 b = *next;
    // Active must not be blended, because WriteProperty switches at 0.5 and a ramp from 0 to 1
    // would flip halfway between the keys. The time test keeps the division below from dividing by
    // zero.
    if (step || property == AnimProperty::Active || b.x <= a.x) return a.y;
    return Lerp(a.y, b.y, (t - a.x) / (b.x - a.x));
}

// ---------------------------------------------------------------- properties

bool CanAnimate(const Node* target, AnimProperty property) {
    // Accepting null lets callers pass a failed lookup straight in.
    if (!target) return false;
    if (property == AnimProperty::Alpha) return target->Get<Graphic>() != nullptr;
    if (property == AnimProperty::Fill) return target->Get<Image>() != nullptr;
    return true;
}

float ReadProperty(const Node* n, AnimProperty property) {
    switch (property) {
        case AnimProperty::PosX: return n->IsUi() ? n->AnchoredPosition().x : n->LocalPosition().x;
        case AnimProperty::PosY: return n->IsUi() ? n->AnchoredPosition().y : n->LocalPosition().y;
        case AnimProperty::ScaleX:
        case AnimProperty::Scale: return n->LocalScale().x;
        case AnimProperty::ScaleY: return n->LocalScale().y;
        case AnimProperty::Rotation: return n->LocalRotation();
        case AnimProperty::Alpha: {
            const Graphic* g = n->Get<Graphic>();
            return g ? g->color.a : 1.0f;
        }
        case AnimProperty::Fill: {
            const Image* image = n->Get<Image>();
            return image ? image->fillAmount : 1.0f;
        }
        case AnimProperty::Active: return n->ActiveSelf() ? 1.0f : 0.0f;
    }
    return 0.0f;
}

void WriteProperty(Node* n, AnimProperty property, float value) {
    // The axis left as nullopt is read back from the node, so a posX track and a posY track on one
    // node do not overwrite each other.
    auto setPos = [n](std::optional<float> x, std::optional<float> y) {
        if (n->IsUi()) {
            const Vec2 p = n->AnchoredPosition();
            n->SetAnchoredPosition({x.value_or(p.x), y.value_or(p.y)});
        } else {
            const Vec3 p = n->LocalPosition();
            n->SetLocalPosition({x.value_or(p.x), y.value_or(p.y), p.z});
        }
    };
    const Vec3 s = n->LocalScale();
    switch (property) {
        case AnimProperty::PosX: setPos(value, std::nullopt); break;
        case AnimProperty::PosY: setPos(std::nullopt, value); break;
        case AnimProperty::ScaleX: n->SetLocalScale({value, s.y, s.z}); break;
        case AnimProperty::ScaleY: n->SetLocalScale({s.x, value, s.z}); break;
        case AnimProperty::Scale: n->SetLocalScale({value, value, s.z}); break;
        case AnimProperty::Rotation: n->SetLocalRotation(value); break;
        case AnimProperty::Alpha:
            if (Graphic* g = n->Get<Graphic>()) g->color.a = value;
            break;
        case AnimProperty::Fill:
            if (Image* image = n->Get<Image>()) image->fillAmount = value;
            break;
        case AnimProperty::Active:
            // Apply runs every frame, so SetActive is called only when the state really changes.
            if (n->ActiveSelf() != (value >= 0.5f)) n->SetActive(value >= 0.5f);
            break;
    }
}

// ---------------------------------------------------------------- the animator

void Animator::Describe(FieldSet<Animator>& f) {
    // The clips are checked against the node tree once the whole file is built.
    auto checkAfterLoad = [](FieldInfo& field) {
        // The init-capture copies the original loader before the field is overwritten; the wrapper
        // therefore calls that one and not itself.
        field.load = [load = field.load](void* owner, const Json& v, LoadContext& ctx) {
            std::string error = load(owner, v, ctx);
            auto* animator = static_cast<Animator*>(owner);
            // Both wrapped fields share this flag, so an animator that loads clips and defaultClip
            // is validated once. The queued lambda holds a raw pointer, so the animator must
            // outlive the check.
            if (error.empty() && !animator->validationQueued_) {
                animator->validationQueued_ = true;
                ctx.CheckLater([animator] { return animator->Validate(); });
            }
            return error;
        };
    };
    checkAfterLoad(f.Bind("clips", &Animator::clips));
    checkAfterLoad(f.Bind("defaultClip", &Animator::defaultClip));
    f.Bind("speed", &Animator::speed);
    f.Method("Play", &Animator::Play);
    f.Method("SetTrigger", &Animator::SetTrigger);
    f.Method("Stop", &Animator::Stop);
    f.Method("Pause", &Animator::Pause);
    f.Method("Resume", &Animator::Resume);
    f.Method("ResetToInitial", &Animator::ResetToInitial);
}

// Returns the first problem found, or an empty string. Clips ahead of a failing one already have
// their length filled in by then.
std::string Animator::Validate() {
    if (!node) return "the animator has no object";
    for (size_t i = 0; i < clips.size(); ++i) {
        AnimationClip& clip = clips[i];
        const std::string where = "clip '" + clip.name + "'";
        if (clip.name.empty()) return "clips[" + std::to_string(i) + "]: a clip needs a name";
        // FindClip returns the first match, so a second clip of the same name could not be reached
        // by name.
        for (size_t k = 0; k < i; ++k)
            if (clips[k].name == clip.name) return "two clips are named '" + clip.name + "'";
        for (size_t j = 0; j < clip.tracks.size(); ++j) {
            const AnimationTrack& track = clip.tracks[j];
            const std::string at = where + ", tracks[" + std::to_string(j) + "]: ";
            Node* target = TargetOf(node, track.path);
            if (!target) return at + "no object '" + track.path + "' below '" + node->Path() + "'";
            if (!CanAnimate(target, track.property))
                return at + "'" + target->Path() + "' cannot take '" + PropertyName(track.property) + "' (it needs " +
                       (track.property == AnimProperty::Alpha ? "a Graphic" : "an Image") + ")";
            if (track.keys.empty()) return at + "no keys";
            for (size_t k = 1; k < track.keys.size(); ++k)
                if (track.keys[k].x < track.keys[k - 1].x) return at + "keys must be in ascending time";
        }
        for (size_t j = 0; j < clip.events.size(); ++j) {
            const std::string& method = clip.events[j].method;
            bool declared = false;
            // Only the animator's own node is searched, since FireEvents sends its messages there
            // and not to the track targets.
            for (const auto& c : node->Components())
                if (c->Type() && c->Type()->FindMethod(method)) declared = true;
            if (!declared)
                return where + ", events[" + std::to_string(j) + "]: no component of '" + node->Path() + "' has a method '" +
                       method + "'";
        }
        // Stores the derived length, so later LengthOf calls return at once. A clip whose only key
        // is at 0 and that has no authored length is refused, as a pass of it would use up no
        // time.
        clip.length = LengthOf(clip);
        if (clip.length <= 0.0f) return where + ": its length must be above 0";
    }
    if (!defaultClip.empty() && !FindClip(defaultClip)) return "defaultClip '" + defaultClip + "' names no clip";
    return {};
}

const AnimationClip* Animator::FindClip(const std::string& clipName) const {
    for (const AnimationClip& c : clips)
        if (c.name == clipName) return &c;
    return nullptr;
}

// The name stays available after Stop. The bounds test covers clips, a public vector, having
// shrunk since Begin.
std::string Animator::CurrentClip() const { return hasCurrent_ && current_ < clips.size() ? clips[current_].name : std::string(); }

void Animator::Play(const std::string& clipName) {
    const AnimationClip* clip = FindClip(clipName);
    if (!clip) {
        Log("the animator of '" + (node ? node->Path() : std::string("?")) + "' has no clip '" + clipName + "'");
        return;
    }
    // The position is kept as an index because a pointer into clips would dangle if the vector
    // reallocated.
    Begin(static_cast<size_t>(clip - clips.data()));
}

void Animator::SetTrigger(const std::string& trigger) {
    // Triggers take precedence over names: if one clip has the trigger "open" and another is named
    // "open", the first one plays.
    for (size_t i = 0; i < clips.size(); ++i)
        if (!clips[i].trigger.empty() && clips[i].trigger == trigger) return Begin(i);
    if (FindClip(trigger)) return Play(trigger);
    Log("the animator of '" + (node ? node->Path() : std::string("?")) + "' has no clip for the trigger '" + trigger + "'");
}

void Animator::Begin(size_t index) {
    if (!node) return;
    // Must come before the first Apply, which overwrites the values to be remembered.
    if (!initialSaved_) SaveInitialValues();
    // Tells a FireEvents call still on the stack that its clip has been overtaken.
    ++serial_;
    current_ = index;
    hasCurrent_ = true;
    playing_ = true;
    paused_ = false;
    time_ = 0.0f;
    const AnimationClip& clip = clips[index];
    targets_.clear();
    for (const AnimationTrack& track : clip.tracks) {
        Node* target = TargetOf(node, track.path);
        // An unusable target is stored as null, not left out, so that targets_[i] keeps matching
        // tracks[i].
        targets_.push_back(CanAnimate(target, track.property) ? target : nullptr);
    }
    // Shows the first pose without waiting for Update. Events at time 0 are not sent here; the
    // first Update that advances time sends them.
    Apply(clip, 0.0f);
}

void Animator::Stop() {
    ++serial_;
    playing_ = false;
    paused_ = false;
}

void Animator::Pause() {
    if (playing_) paused_ = true;
}

void Animator::Resume() { paused_ = false; }

void Animator::SaveInitialValues() {
    initialSaved_ = true;
    // Covers the tracks of all clips, not just the one starting, because a later clip's properties
    // may have been changed by the time it plays.
    for (const AnimationClip& clip : clips)
        for (const AnimationTrack& track : clip.tracks) {
            Node* target = TargetOf(node, track.path);
            if (!CanAnimate(target, track.property)) continue;
            const bool seen = std::any_of(initial_.begin(), initial_.end(), [&](const Saved& s) {
                return s.target == target && s.property == track.property;
            });
            if (!seen) initial_.push_back({target, track.property, ReadProperty(target, track.property)});
        }
}

void Animator::ResetToInitial() {
    // Stopping first bumps serial_, so when an event handler calls this, Update returns without
    // writing a pose over the restored values.
    Stop();
    for (const Saved& s : initial_)
        if (!s.target->IsDestroyed()) WriteProperty(s.target, s.property, s.value);
}

void Animator::Apply(const AnimationClip& clip, float t) {
    // Destruction is tested on every call because a target can go away while the clip is playing.
    for (size_t i = 0; i < clip.tracks.size() && i < targets_.size(); ++i)
        if (targets_[i] && !targets_[i]->IsDestroyed()) WriteProperty(targets_[i], clip.tracks[i].property, clip.tracks[i].Sample(t));
}

// The open end keeps an event from firing twice: one at 0.5 is skipped by the step 0.4 to 0.5 and
// sent by the step 0.5 to 0.6. Within one step events go out in list order, not sorted by time.
bool Animator::FireEvents(const AnimationClip& clip, float from, float to, bool closed) {
    const unsigned serial = serial_;
    for (const AnimationEvent& e : clip.events) {
        if (e.time < from || e.time > to || (!closed && e.time == to)) continue;
        if (!node->SendMessage(e.method)) Log("animation event '" + e.method + "' reached nothing on '" + node->Path() + "'");
        if (serial_ != serial) return false;  // the event played, stopped or switched off this animator
    }
    return true;
}

void Animator::OnEnable() {
    if (!defaultClip.empty()) Play(defaultClip);
}

void Animator::OnDisable() { Stop(); }

void Animator::Update() {
    if (!playing_ || paused_ || current_ >= clips.size()) return;
    const AnimationClip& clip = clips[current_];
    const float length = LengthOf(clip);
    float from = time_;
    float left = Time().deltaTime * std::max(speed, 0.0f);
    if (left <= 0.0f) return;
    // Each turn plays to the clip's end or uses up the time left. With length 1, time 0.9 and 0.3
    // to spend, the first pass fires 0.9 to 1.0 and the second 0 to 0.2, leaving the time at 0.2.
    // If the pass limit is reached, the remaining time is dropped.
    for (int pass = 0; pass < kMaxPassesPerFrame; ++pass) {
        const float to = from + left;
        if (to < length) {
            // Set before the events fire, so a handler that reads ClipTime sees the new time.
            time_ = to;
            if (!FireEvents(clip, from, to, false)) return;
            break;
        }
        time_ = length;
        // The end is included here, as no later step would reach an event placed exactly at
        // length. On false nothing more is written, since the handler may have begun another clip
        // whose pose must stand.
        if (!FireEvents(clip, from, length, true)) return;
        if (!clip.loop) {
            Apply(clip, length);
            playing_ = false;
            return;
        }
        left = to - length;
        from = 0.0f;
        time_ = 0.0f;
        if (left <= 0.0f) break;
    }
    // Only the final pose of the frame is written; the passes in between send events but no poses.
    Apply(clip, time_);
}

}  // namespace cs
