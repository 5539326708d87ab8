// Keyframed animation clips of node properties, authored in the scene files, and the Animator
// component that plays them (a chest that wobbles, a button that breathes, a character that blinks).
//
// A clip has tracks; a track names a node below the animator's node by child path ("" is the
// animator's own node), one property of it, and keys [time, value] in ascending time, interpolated
// linearly (or held until the next key when the track is `step`; `active` always steps). Before its
// first key a track holds the first value, after its last the last. Clip events call a method by name
// on the animator's node (Node::SendMessage) once each time a pass of the clip reaches their time.
//
// Properties: posX, posY (the local position; the anchored position of a UI node), scaleX, scaleY,
// scale (both), rotation (local, degrees), alpha (the target's Graphic), fill (the target's Image
// fill amount), active (value >= 0.5 is active).
//
// Behaviour: when enabled the animator plays defaultClip from its start; when disabled it stops, so
// re-enabling starts over. A non-looping clip ends holding its last values. The clips run in Update
// with scaled time, times `speed`. The first Play records what every track's property held before,
// which ResetToInitial() puts back.
// Scene files are checked when they load: a track path that names no node, a property its node
// cannot take (alpha without a Graphic, fill without an Image), keys out of order, an event method
// no component of the node declares, or a defaultClip that names no clip fails the load.
// Depends on the scene graph, the engine's time, the Graphic and Image components and the log.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/Math.h"

namespace cs {

class Node;

enum class AnimProperty { PosX, PosY, ScaleX, ScaleY, Scale, Rotation, Alpha, Fill, Active };
template <> struct EnumTable<AnimProperty> {
    static const std::vector<std::pair<std::string, AnimProperty>>& Entries();
};

struct AnimationTrack {
    std::string path;                          // child path below the animator's node; "" is the node
    AnimProperty property = AnimProperty::PosX;
    bool step = false;                         // hold each key's value until the next key
    std::vector<Vec2> keys;                    // [time, value], times ascending

    // The track's value at time t.
    float Sample(float t) const;

    static void Describe(FieldSet<AnimationTrack>& f) {
        f.Bind("path", &AnimationTrack::path);
        f.Bind("property", &AnimationTrack::property);
        f.Bind("step", &AnimationTrack::step);
        f.Bind("keys", &AnimationTrack::keys);
    }
};

struct AnimationEvent {
    float time = 0.0f;
    std::string method;  // sent to the animator's node
    static void Describe(FieldSet<AnimationEvent>& f) {
        f.Bind("time", &AnimationEvent::time);
        f.Bind("method", &AnimationEvent::method);
    }
};

struct AnimationClip {
    std::string name;
    float length = 0.0f;   // seconds; 0: up to its last key or event
    bool loop = false;
    std::string trigger;   // SetTrigger(trigger) plays this clip (as does its name)
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;

    static void Describe(FieldSet<AnimationClip>& f) {
        f.Bind("name", &AnimationClip::name);
        f.Bind("length", &AnimationClip::length);
        f.Bind("loop", &AnimationClip::loop);
        f.Bind("trigger", &AnimationClip::trigger);
        f.Bind("tracks", &AnimationClip::tracks);
        f.Bind("events", &AnimationClip::events);
    }
};

// Reads and writes one animated property of a node; false when the node cannot take it.
bool CanAnimate(const Node* target, AnimProperty property);
float ReadProperty(const Node* target, AnimProperty property);
void WriteProperty(Node* target, AnimProperty property, float value);

class Animator : public Component {
public:
    std::vector<AnimationClip> clips;
    std::string defaultClip;  // played from its start whenever the animator is enabled; "" for none
    float speed = 1.0f;       // time factor; 0 holds the pose, negative counts as 0

    // Plays the clip of that name from its start (a log line when there is none).
    void Play(const std::string& clipName);
    // Plays the clip whose trigger is that, else the clip of that name (SetTrigger("Playing")).
    void SetTrigger(const std::string& trigger);
    void Stop();
    // Pauses where it is (the drag tools pause idle animations); Resume goes on from there.
    void Pause();
    void Resume();
    // A clip is running and not paused.
    bool IsPlaying() const { return playing_ && !paused_; }
    bool IsPaused() const { return playing_ && paused_; }
    // The clip playing, or the one last played; "" before any.
    std::string CurrentClip() const;
    float ClipTime() const { return time_; }
    // Stops and puts back every animated property as it was before the first Play.
    void ResetToInitial();
    // Checks the clips against the node tree below the animator (what scene loading runs); an error
    // text, or empty. Fills in clip lengths left at 0.
    std::string Validate();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Describe(FieldSet<Animator>& f);

private:
    struct Saved {
        Node* target = nullptr;
        AnimProperty property = AnimProperty::PosX;
        float value = 0.0f;
    };
    const AnimationClip* FindClip(const std::string& clipName) const;
    void Begin(size_t clip);
    void Apply(const AnimationClip& clip, float t);
    // Fires the events in [from, to) (to included when `closed`). False when an event switched clips.
    bool FireEvents(const AnimationClip& clip, float from, float to, bool closed);
    void SaveInitialValues();

    bool playing_ = false;
    bool paused_ = false;
    size_t current_ = 0;
    bool hasCurrent_ = false;
    float time_ = 0.0f;
    std::vector<Node*> targets_;   // per track of the current clip; nullptr: skipped
    unsigned serial_ = 0;          // bumps on every Play/Stop so events can tell they were overtaken
    bool initialSaved_ = false;
    std::vector<Saved> initial_;
    bool validationQueued_ = false;
};

}  // namespace cs
