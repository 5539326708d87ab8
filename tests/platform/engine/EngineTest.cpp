// The frame loop and object lifecycle: callback order, fixed steps, sequences, instantiate and
// destroy, the instance convention and scene loading.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures/behaviours/FixtureBehaviours.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs {
namespace {

using testing::EngineTest;

// Records its own lifecycle calls into a shared list.
struct Recorder : Behaviour {
    static inline std::vector<std::string>* log = nullptr;  // set by the test before adding
    int updates = 0;
    int fixedUpdates = 0;
    void Note(const char* what) {
        if (log) log->push_back(node->name + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        if (++updates == 1) Note("Update");
    }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

TEST_F(EngineTest, LifecycleRunsAwakeEnableThenStartBeforeFirstUpdate) {
    std::vector<std::string> log;
    Recorder::log = &log;
    struct Unhook {
        ~Unhook() { Recorder::log = nullptr; }
    } unhook;
    Node* a = engine->CreateNode("a");
    Node* b = engine->CreateNode("b");
    a->Add<Recorder>();
    b->Add<Recorder>();
    // Awake and OnEnable happen when the component arrives on an active node ...
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    Frames(1);
    // ... Start for both before either's first Update.
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start",
                                             "a.Update", "b.Update"}));
    log.clear();
    a->SetActive(false);
    a->SetActive(true);
    engine->Destroy(b);
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));  // destroy waits for the frame's end
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "b.OnDisable", "b.OnDestroy"}));
    EXPECT_TRUE(b->IsDestroyed());  // parked, still safe to read
}

TEST_F(EngineTest, InactiveNodeWakesOnlyWhenActivatedAndDisabledBehaviourStartsWhenEnabled) {
    std::vector<std::string> log;
    Recorder::log = &log;
    struct Unhook {
        ~Unhook() { Recorder::log = nullptr; }
    } unhook;
    Node* parent = engine->CreateNode("P");
    parent->SetActive(false);
    Node* child = engine->CreateNode("c", parent);
    auto* r = child->Add<Recorder>();
    Frames(2);
    EXPECT_TRUE(log.empty());
    r->SetEnabled(false);
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.Awake"}));  // awake even while disabled
    Frames(1);
    EXPECT_EQ(r->updates, 0);
    r->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start", "c.Update"}));
}

TEST_F(EngineTest, FixedStepsFollowScaledTime) {
    struct Case {
        float frameDt;
        float timeScale;
        int frames;
        int expectedSteps;
    };
    const Case cases[] = {
        {1.0f / 60.0f, 1.0f, 6, 5},   // 0.1 s of frames owe exactly five 0.02 s steps
        {1.0f / 60.0f, 1.0f, 60, 50},
        {0.02f, 1.0f, 10, 10},
        {1.0f / 60.0f, 0.0f, 60, 0},  // frozen time owes nothing
        {1.0f / 60.0f, 0.5f, 60, 25},
        {1.0f, 1.0f, 1, kMaxFixedStepsPerFrame},  // one slow frame is capped, not snowballed
    };
    for (const Case& c : cases) {
        engine.reset();
        StartEngine();
        Recorder::log = nullptr;
        Node* n = engine->CreateNode("N");
        auto* r = n->Add<Recorder>();
        Frames(1);  // Start
        const int before = r->fixedUpdates;
        engine->Time().timeScale = c.timeScale;
        for (int i = 0; i < c.frames; ++i) engine->Frame({}, c.frameDt);
        EXPECT_EQ(r->fixedUpdates - before, c.expectedSteps) << "dt " << c.frameDt << " scale " << c.timeScale;
        if (c.frameDt == 1.0f) {
            engine->Frame({}, 0.02f);  // the dropped time is not owed afterwards
            EXPECT_EQ(r->fixedUpdates - before, c.expectedSteps + 1);
        }
    }
}

// A behaviour whose sequence notes when each step ran (frame and scaled time).
struct Stepper : Behaviour {
    std::vector<std::pair<std::string, double>> marks;
    bool realtime = false;
    void Mark(const std::string& what) { marks.push_back({what, Time().time}); }
    Sequence Steps() {
        Mark("begin");
        co_await Wait(0.5f);
        Mark("half");
        co_await Wait(0.5f);
        Mark("one");
        co_await NextFrame();
        Mark("next");
    }
    Sequence Inner() {
        co_await Wait(0.25f);
        Mark("inner");
    }
    Sequence Outer() {
        co_await Inner();
        Mark("after inner");
        co_await WaitRealtime(0.5f);
        Mark("real");
    }
    Sequence Ticker(float every, int* count) {
        while (true) {
            co_await Wait(every);
            ++*count;
        }
    }
};

TEST_F(EngineTest, SequenceWaitsReadTopToBottomAndHandOnLeftoverTime) {
    Node* n = engine->CreateNode("N");
    auto* s = n->Add<Stepper>();
    s->StartSequence(s->Steps());
    ASSERT_EQ(s->marks.size(), 1u);  // runs at once up to the first wait
    Seconds(0.5f);
    ASSERT_EQ(s->marks.size(), 2u);
    EXPECT_EQ(s->marks[1].first, "half");
    Seconds(0.5f);
    ASSERT_EQ(s->marks.size(), 3u);
    EXPECT_NEAR(s->marks[2].second, 1.0, 1e-6);
    Frames(1);
    EXPECT_EQ(s->marks.back().first, "next");
}

TEST_F(EngineTest, RepeatedWaitsDoNotDrift) {
    Node* n = engine->CreateNode("N");
    auto* s = n->Add<Stepper>();
    int ticks = 0;
    // 0.07 s does not divide into 1/60 s frames: a drifting timer would lose a tick every few.
    s->StartSequence(s->Ticker(0.07f, &ticks));
    Seconds(7.0f);
    EXPECT_EQ(ticks, 100);
    int fast = 0;
    s->StartSequence(s->Ticker(0.005f, &fast));  // several due per frame: all of them run
    Seconds(1.0f);
    EXPECT_EQ(fast, 200);
}

TEST_F(EngineTest, NestedSequencesRealtimeWaitsAndTimeScale) {
    Node* n = engine->CreateNode("N");
    auto* s = n->Add<Stepper>();
    engine->Time().timeScale = 0.0f;
    s->StartSequence(s->Outer());
    Seconds(1.0f);
    EXPECT_TRUE(s->marks.empty());  // scaled waits are frozen
    engine->Time().timeScale = 1.0f;
    Seconds(0.25f);
    ASSERT_EQ(s->marks.size(), 2u);
    EXPECT_EQ(s->marks[0].first, "inner");
    EXPECT_EQ(s->marks[1].first, "after inner");
    engine->Time().timeScale = 0.0f;  // real-time waits go on while the game is frozen
    Seconds(0.5f);
    ASSERT_EQ(s->marks.size(), 3u);
    EXPECT_EQ(s->marks[2].first, "real");
}

TEST_F(EngineTest, SequencesStopWithTheirObjectButNotWithTheBehaviour) {
    Node* n = engine->CreateNode("N");
    auto* s = n->Add<Stepper>();
    SequenceHandle h = s->StartSequence(s->Steps());
    s->SetEnabled(false);  // disabling the behaviour leaves its sequences running
    Seconds(0.5f);
    EXPECT_EQ(s->marks.size(), 2u);
    n->SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    n->SetActive(true);
    Seconds(2.0f);
    EXPECT_EQ(s->marks.size(), 2u);
    EXPECT_FALSE(s->StartSequence(s->Steps()).IsRunning() && !n->ActiveInHierarchy());
}

TEST_F(EngineTest, WaitingForAnotherSequenceAndStoppingOne) {
    Node* n = engine->CreateNode("N");
    auto* s = n->Add<Stepper>();
    SequenceHandle first = s->StartSequence(s->Steps());
    bool after = false;
    auto waiter = [](SequenceHandle h, bool* flag) -> Sequence {
        co_await h;
        *flag = true;
    };
    s->StartSequence(waiter(first, &after));
    Seconds(0.9f);
    EXPECT_FALSE(after);
    Seconds(0.2f);
    Frames(2);
    EXPECT_TRUE(after);
    SequenceHandle second = s->StartSequence(s->Steps());
    s->StopSequence(second);
    Seconds(1.0f);
    EXPECT_FALSE(second.IsRunning());
    EXPECT_EQ(std::count_if(s->marks.begin(), s->marks.end(), [](auto& m) { return m.first == "begin"; }), 2);
    EXPECT_EQ(std::count_if(s->marks.begin(), s->marks.end(), [](auto& m) { return m.first == "half"; }), 1);
}

struct SelfStopper : Behaviour {
    int after = 0;
    Sequence Run() {
        co_await Wait(0.1f);
        StopAllSequences();  // stopping oneself ends the sequence right here
        ++after;
        co_await Wait(0.1f);
        ++after;
    }
    Sequence EndOfFrameProbe(std::vector<std::string>* log) {
        co_await EndOfFrame();
        log->push_back("end of frame");
    }
};

TEST_F(EngineTest, ASequenceCanStopItselfAndEndOfFrameComesAfterLateUpdate) {
    Node* n = engine->CreateNode("N");
    auto* s = n->Add<SelfStopper>();
    s->StartSequence(s->Run());
    Seconds(1.0f);
    EXPECT_EQ(s->after, 1);
    EXPECT_EQ(engine->Sequences().RunningCount(), 0u);
    std::vector<std::string> log;
    struct Late : Component {
        std::vector<std::string>* log = nullptr;
        void LateUpdate() override { log->push_back("late"); }
    };
    auto* late = n->Add<Late>();
    late->log = &log;
    Frames(1);  // Start
    log.clear();
    s->StartSequence(s->EndOfFrameProbe(&log));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "end of frame"}));
}

TEST_F(EngineTest, InstantiateCopiesFieldsAndRepointsInternalReferences) {
    ASSERT_TRUE(engine->LoadScene("Fixture"));
    Frames(1);
    Node* button = engine->FindByName("AddButton");
    ASSERT_NE(button, nullptr);
    Node* canvas = engine->FindByName("Canvas");
    Node* copy = engine->Instantiate(canvas);
    ASSERT_NE(copy, canvas);
    auto* original = button->Get<fixtures::Counter>();
    auto* copied = copy->Find("AddButton")->Get<fixtures::Counter>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->step, original->step);
    // The copy's label is the copy's own Score, and its button calls the copy.
    EXPECT_EQ(copied->Label, copy->Find("Score")->Get<Text>());
    EXPECT_EQ(copy->Find("AddButton")->Get<Button>()->onClick[0].target, copy->Find("AddButton"));
    // The instance convention: the last one created is referenced.
    EXPECT_EQ(fixtures::Counter::instance, copied);
    engine->Destroy(copy);
    Frames(1);
    EXPECT_EQ(fixtures::Counter::instance, nullptr);
}

// The one instance rule, with each class's choice: the last one to wake, or the first one for as
// long as it lives (a copy waking meanwhile sees it is not the instance in its own Awake).
class LastOne : public InstancedBehaviour<LastOne> {};
class FirstOne : public InstancedBehaviour<FirstOne, InstanceWins::First> {
public:
    static inline std::vector<bool> wokeAsInstance;
    void Awake() override { wokeAsInstance.push_back(instance == this); }
};

TEST_F(EngineTest, TheInstanceIsTheLastOrTheFirstOneAsTheClassSays) {
    FirstOne::wokeAsInstance.clear();
    Node* asleep = engine->CreateNode("Asleep");
    asleep->SetActive(false);
    auto* sleepingFirst = asleep->Add<FirstOne>();
    EXPECT_EQ(FirstOne::instance, nullptr) << "decided as each one wakes, not as it is made";
    auto* last1 = engine->CreateNode("L1")->Add<LastOne>();
    auto* first1 = engine->CreateNode("F1")->Add<FirstOne>();
    auto* last2 = engine->CreateNode("L2")->Add<LastOne>();
    auto* first2 = engine->CreateNode("F2")->Add<FirstOne>();
    asleep->SetActive(true);
    EXPECT_EQ(LastOne::instance, last2);
    EXPECT_EQ(FirstOne::instance, first1);
    EXPECT_EQ(FirstOne::wokeAsInstance, (std::vector<bool>{true, false, false}));

    // The instance goes: Last has none until another wakes; First takes the next one to wake.
    engine->Destroy(last2->node);
    engine->Destroy(first1->node);
    Frames(1);
    EXPECT_EQ(LastOne::instance, nullptr);
    EXPECT_EQ(FirstOne::instance, nullptr);
    auto* last3 = engine->CreateNode("L3")->Add<LastOne>();
    auto* first3 = engine->CreateNode("F3")->Add<FirstOne>();
    EXPECT_EQ(LastOne::instance, last3);
    EXPECT_EQ(FirstOne::instance, first3);
    // A copy that was not the instance going changes nothing.
    engine->Destroy(first2->node);
    engine->Destroy(sleepingFirst->node);
    engine->Destroy(last1->node);
    Frames(1);
    EXPECT_EQ(FirstOne::instance, first3);
    EXPECT_EQ(LastOne::instance, last3);
}

}  // namespace
}  // namespace cs
