// An exploring player for the game scene: a seeded bot that plays "Cake1" in the real binary
// through the driver's interactive mode, one command and one answer at a time, tapping, holding
// and dragging whatever is shown and pressable (the driver's `pressables`) on every decoration
// family's screen, and hunting for dead ends: screens a child can reach but never leave.
//
// A run sets "CakeNum" to the next family's order and loads "Cake1"; the bot then goes a random
// way into the order along its own way on (the finish-the-order routine) and plays at random from
// there, once to four times, and at last takes the way on from wherever it got to. The way on uses
// only touches and the back key (never `load` or `set`) and must reach a fresh oven (the next
// order's or a retried one) within 60 s of game time. A fresh oven is the oven's own start report
// ("Oven Scene Start", recorded once per load of "Cake1") arriving after the way on began, with
// the oven's behaviour active and no decoration screen. After every action the bot also checks
// that the game answered with well-formed lines (no crash, no script error), that "HeartsCollect"
// never goes below zero, that "CakeNum" never goes down but where the bot set it, that a
// tapped button shows something, and that on every screen it sees, whatever a finger can press
// the keyboard's focus ring reaches by arrows from where it starts (`focus targets`).
//
// A dead end fails the test with the seed and a driver script that replays it: the bot replays
// the stretch since the last fresh oven in fresh games of the same seed to find the first action
// after which the way on fails, and prints the script up to that action and the failing way on.
// Then it starts a fresh game and plays on with what is left of its frames; an action that led
// into a dead end is not taken again that seed, so it goes looking for other ones.
//
// Depends on the game binary (CAKESHOP_BINARY) and tests/support/DriverPipe.h. Under a sanitizer
// it plays one seed for fewer frames and does not replay, to keep that build's run short.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ExplorerTestSupport.h"

namespace cs::explorer {
namespace {

class Explorer {
public:
    Explorer(int seed, int frames) : seed_(seed), budget_(frames), dice_(static_cast<uint64_t>(seed)) {}
    ~Explorer() { Close(g_); }

    void Play() {
        while (used_ < budget_) {
            ++games_;
            gameStartUsed_ = used_;
            size_t finishAt = 0;
            try {
                Launch(seed_ + 1000 * (games_ - 1));
                // A run: the next family's order; one to four times a random way further into it
                // along the way on and random play from there; then the way on from wherever that
                // led, which must reach a fresh oven in time.
                while (Used() < budget_) {
                    StartRun();
                    for (int bursts = dice_.Between(1, 4); bursts > 0 && Used() < budget_; --bursts) {
                        // The way in stops after a random time, or, one time in three, as soon as
                        // the toppings and the traps come out.
                        const int guideFrames = dice_.Between(0, kGuideFrames);
                        const bool toToppings = dice_.Below(3) == 0;
                        Note("guide: " + (toToppings ? std::string("to the toppings, at most ") : std::string()) +
                             std::to_string(guideFrames) + " frames along the way on");
                        WayOn guide;
                        for (const int until = Used() + guideFrames; Used() < until;) {
                            const Screen s = Observe();
                            if (toToppings && AtToppings(s)) break;
                            StepOn(s, guide);
                        }
                        const int actions = dice_.Between(3, 15);
                        Note("explore: " + std::to_string(actions) + " random actions");
                        for (int i = 0; i < actions; ++i) ExploreOnce();
                    }
                    finishAt = g_.trail.size();
                    FinishOrder();
                }
                used_ = Used();
            } catch (const Trouble& t) {
                used_ = Used();
                Report(t, finishAt);
            }
            Close(g_);
            if (used_ == gameStartUsed_) {  // a game that never got going would be tried for ever
                ADD_FAILURE() << "explorer seed " << seed_ << ": a game played no frame; giving up";
                break;
            }
        }
        std::printf("[explorer] seed %d: %d frames in %d game(s), %d way-on checks passed, %d orders served, "
                    "families seen: %s; %d finding(s)\n",
                    seed_, used_, games_, wayOns_, ordersServed_, Join(familiesSeen_).c_str(), findings_);
    }

    int WayOnsPassed() const { return wayOns_; }
    int OrdersServed() const { return ordersServed_; }

private:
    // ---------------------------------------------------------------- the game process

    // Starts a game from a fresh store: the current game from now on.
    void Launch(int gameSeed) {
        g_ = Game();
        g_.seed = gameSeed;
        g_.dir = fs::temp_directory_path() / ("cakeshop-explorer-" + std::to_string(seed_) + "-" + std::to_string(++launches_) +
                                              "-" + std::to_string(::getpid()));
        fs::remove_all(g_.dir);
        fs::create_directories(g_.dir);
        g_.pipe = std::make_unique<testing::DriverPipe>(
            std::vector<std::string>{"--headless", "--script", "-", "--scene", "Cake1", "--data-dir", (g_.dir / "save").string(),
                                     "--seed", std::to_string(gameSeed)},
            g_.dir / "stderr.txt");
        // A grown-up turned adverts off (CAKESHOP_EXPLORER_ADVERTS=off): every rewarded button pays
        // at its tap or hides, and the bot hunts the screens that leaves. Set before the first frame
        // of play, in every game of the seed (the replays too), so no trail needs it.
        if (AdvertsOff()) Ask("set AdvertsPref int 1");
        ReadGameState();
    }

    // What every game of the seed played before its trail.
    static std::string Preamble() { return AdvertsOff() ? "set AdvertsPref int 1\n" : ""; }

    static bool AdvertsOff() {
        const char* adverts = std::getenv("CAKESHOP_EXPLORER_ADVERTS");
        return adverts && std::string(adverts) == "off";
    }

    static void Close(Game& game) {
        if (game.pipe) game.pipe->Finish();
        game.pipe.reset();
        if (!game.dir.empty()) fs::remove_all(game.dir);
        game.dir.clear();
    }

    int Used() const { return gameStartUsed_ + g_.frame - 1; }

    // Sends a command and parses its answer; no answer or a malformed one is trouble.
    Json Ask(const std::string& command) {
        const std::optional<std::string> answer = g_.pipe->Ask(command);
        if (!answer) {
            const std::string ending = g_.pipe->Finish();
            throw Trouble{"crash", "the game stopped answering after '" + command + "': it " + ending +
                                       "\nits standard error ends with:\n" + g_.pipe->ErrorTail()};
        }
        Json j = Json::parse(*answer, nullptr, false);
        if (j.is_discarded() || !j.is_object())
            throw Trouble{"malformed answer", "'" + command + "' was answered with '" + *answer + "'"};
        return j;
    }

    // A query the bot needs; an error answer is trouble.
    Json Query(const std::string& command) {
        Json j = Ask(command);
        if (j.contains("error")) throw Trouble{"script error", "the query '" + command + "' failed: " + j.dump()};
        return j;
    }

    // A look at something that may not be there: nothing when the driver cannot find it.
    std::optional<Json> Probe(const std::string& command) {
        Json j = Ask(command);
        if (j.contains("error")) return std::nullopt;
        return j;
    }

    // An action: recorded in the trail, then every check.
    void Act(const std::string& command) {
        g_.trail.push_back(command);
        const Json j = Ask(command);
        if (j.contains("error")) throw Trouble{"script error", "'" + command + "' was answered with " + j.dump(), command};
        if (j != Json{{"ok", true}}) throw Trouble{"malformed answer", "'" + command + "' was answered with " + j.dump()};
        ReadGameState(command.rfind("set CakeNum ", 0) == 0);
    }

    void Note(const std::string& text) { g_.trail.push_back("# " + text); }

    static int StoreInt(const Json& store, const char* key) {
        if (!store.contains(key) || !store[key]["value"].is_number()) return 0;  // never written: 0
        return store[key]["value"].get<int>();
    }

    // The checks after every action, and what the bot keeps track of.
    void ReadGameState(bool setsCakeNum = false) {
        const Json store = Query("store");
        const int hearts = StoreInt(store, "HeartsCollect");
        const int cakeNum = StoreInt(store, "CakeNum");
        if (hearts < 0) throw Trouble{"hearts below zero", "\"HeartsCollect\" is " + std::to_string(hearts)};
        if (cakeNum < g_.cakeNum && !setsCakeNum)
            throw Trouble{"order counter went down",
                          "\"CakeNum\" went from " + std::to_string(g_.cakeNum) + " to " + std::to_string(cakeNum)};
        if (cakeNum > g_.cakeNum && !setsCakeNum && !replaying_) ordersServed_ += cakeNum - g_.cakeNum;
        g_.cakeNum = cakeNum;
        g_.frame = Query("time")["frame"].get<int>();
        // (Each answer is held in a local: a range over a part of a temporary would dangle.)
        const Json events = Query("events");
        for (const Json& e : events["events"])
            if (e["text"] == "Oven Scene Start") ++g_.freshOvens;
        const Json logs = Query("logs");
        for (const Json& line : logs["logs"]) {
            g_.recentLogs.push_back(line.get<std::string>());
            if (g_.recentLogs.size() > 12) g_.recentLogs.erase(g_.recentLogs.begin());
        }
    }

    Screen Observe() {
        Screen s;
        const Json pressables = Query("pressables");
        for (const Json& p : pressables["pressables"]) {
            Pressable x;
            x.ref = p["ref"];
            x.name = p["name"];
            x.kind = p["kind"];
            x.by = p["by"];
            x.reached = p["reached"];
            for (const Json& c : p["calls"]) x.calls.push_back(c);
            s.pressables.push_back(std::move(x));
        }
        if (!replaying_) CheckKeysReach(s);
        const Json behaviours = Query("behaviours");
        for (const Json& b : behaviours["behaviours"]) {
            const std::string name = b;
            if (ControllerClasses().count(name)) s.controller = name;
            if (name == "OvenObj") s.oven = true;
        }
        if (!s.controller.empty() && !replaying_) familiesSeen_.insert(FamilyName(s.controller));
        return s;
    }

    // Whatever a finger can press here, the keyboard's ring reaches by arrows from where it starts
    // (and Enter presses it through the same path as a tap): no screen needs a finger to leave it.
    // A brush that a press anywhere grabs counts only when the ring may be on it at all.
    void CheckKeysReach(const Screen& s) {
        const Json answer = Query("focus targets");
        std::map<std::string, bool> ring;
        for (const Json& t : answer["targets"])
            if (t["ref"].is_string()) ring[t["ref"].get<std::string>()] = t["reachable"].get<bool>();
        for (const Pressable& p : s.pressables) {
            if (!p.reached) continue;
            const auto it = ring.find(p.ref);
            if (p.kind == "polled" && it == ring.end()) continue;
            if (it != ring.end() && it->second) continue;
            Finding("a pressable the keys cannot reach",
                    p.ref + " (" + p.kind + ") is " + (it == ring.end() ? "not among the ring's targets" : "not reached by arrows from " +
                    answer["start"].dump()), "keys|" + p.ref);
        }
    }

    // The two-tier screen is a Cake1Obj with a second tier.
    std::string FamilyName(const std::string& controller) {
        if (controller != "Cake1Obj") return controller;
        const std::optional<Json> second = Probe("field Cake1Obj.CakeCream2");
        return second && !(*second)["value"].is_null() ? "Cake1Obj (two tiers)" : controller;
    }

    // ---------------------------------------------------------------- runs

    void StartRun() {
        const Family& family = Families()[static_cast<size_t>((run_ + seed_) % static_cast<int>(Families().size()))];
        ++run_;
        const int order = family.orders[static_cast<size_t>(dice_.Below(static_cast<int>(family.orders.size())))];
        Note("run " + std::to_string(run_) + ": order " + std::to_string(order) + " (" + family.controller + ")");
        g_.stretchStart = g_.trail.size();
        g_.stretchCakeNum = order;
        Act("set CakeNum int " + std::to_string(order));
        // Half the runs start with the ingredient bar nearly full, so the order ends with an
        // unlock and the ingredient list.
        if (dice_.Below(2) == 0) Act("set BarValPref float 0.75");
        Act("load Cake1");
    }

    // The decoration screen's topping step, with something on the tray.
    bool AtToppings(const Screen& s) {
        if (s.controller.empty()) return false;
        const std::optional<Json> count = Probe("field " + s.controller + ".count");
        if (!count || (*count)["value"] != 3) return false;
        return Find(s, [](const Pressable& p) { return p.kind == "drag" && p.ParentName() == "Cont2"; }) != nullptr;
    }

    // ---------------------------------------------------------------- exploring

    // One random action on what is shown: a tap, a hold, a drag onto the cake or onto another
    // pressable, the back key, or a wait. An action that already led into a dead end this seed is
    // not taken again, so the bot goes looking for other ones.
    void ExploreOnce() {
        const Screen s = Observe();
        const std::vector<const Pressable*> reached = s.Reached();
        for (int attempt = 0; attempt < 20; ++attempt) {
            const Pressable* tapped = nullptr;
            const std::string command = RandomAction(s, reached, tapped);
            if (knownCulprits_.count(Gist(command))) continue;
            if (tapped) return Tap(s, *tapped);
            return Act(command);
        }
        Act("wait 0.5");  // nothing else to do here but what is known to lead nowhere
    }

    std::string RandomAction(const Screen& s, const std::vector<const Pressable*>& reached, const Pressable*& tapped) {
        const int roll = dice_.Below(100);
        if (reached.empty()) return roll < 85 ? "wait " + dice_.Seconds(0.1, 1.0) : "key back";
        const Pressable& p = Curious(reached);
        if (roll < 32) {
            tapped = &p;
            return "tap " + p.ref;
        }
        if (roll < 44) return "hold " + p.ref + " " + dice_.Seconds(0.1, 2.5);
        if (roll < 72) {
            // Onto the cake half the time on a decoration screen, else onto anything pressable.
            std::string to;
            if (!s.controller.empty() && dice_.Below(2) == 0 && Shown(s.controller + ".DisCheck"))
                to = s.controller + ".DisCheck";
            else
                to = reached[static_cast<size_t>(dice_.Below(static_cast<int>(reached.size())))]->ref;
            return "drag " + p.ref + " " + to + " " + dice_.Seconds(0.2, 1.0);
        }
        if (roll < 77) return "key back";
        return "wait " + dice_.Seconds(0.1, 1.5);
    }

    // A pressable picked at random, the less pressed before (on any screen of its kind) the
    // likelier: a child's curiosity, and the way to reach every button of a popup in a few tries.
    const Pressable& Curious(const std::vector<const Pressable*>& reached) {
        std::vector<uint64_t> weights;
        uint64_t total = 0;
        for (const Pressable* p : reached) {
            const uint64_t n = static_cast<uint64_t>(pressed_[Gist("tap " + p->ref)]);
            weights.push_back(1000000 / ((n + 1) * (n + 1)) + 1);
            total += weights.back();
        }
        uint64_t pick = dice_.Next() % total;
        for (size_t i = 0; i < reached.size(); ++i) {
            if (pick < weights[i]) {
                ++pressed_[Gist("tap " + reached[i]->ref)];
                return *reached[i];
            }
            pick -= weights[i];
        }
        return *reached.back();
    }

    bool Shown(const std::string& ref) {
        const std::optional<Json> node = Probe("node " + ref);
        return node && (*node)["shown"] == true;
    }

    // A tap; a button that calls something must answer within half a second: what can be pressed
    // changes, the store changes, a sound plays (a refused press answers with one), or a toast, an
    // advert or an address opens.
    void Tap(const Screen& /*picked on*/, const Pressable& p) {
        const bool checked = p.kind == "button" && !p.calls.empty() &&
                             std::none_of(p.calls.begin(), p.calls.end(), [](const std::string& c) { return QuietOnPurpose().count(c) > 0; });
        if (!checked) return Act("tap " + p.ref);
        // Judged only where a finger can reach it now: the screen seen when the action was picked
        // may have moved on (a sheet sliding, buttons still growing in).
        const Screen now = Observe();
        const bool reachable = std::any_of(now.pressables.begin(), now.pressables.end(),
                                           [&](const Pressable& q) { return q.ref == p.ref && q.reached; });
        if (!reachable) return Act("tap " + p.ref);
        for (const char* channel : {"toasts", "ads", "opened", "sounds"}) Query(channel);
        const std::string store = Query("store").dump();
        Act("tap " + p.ref);
        auto answered = [&] {
            if (Observe().Signature() != now.Signature() || Query("store").dump() != store) return true;
            for (const char* channel : {"toasts", "ads", "opened", "sounds"})
                if (!Query(channel)[channel].empty()) return true;
            return false;
        };
        if (answered()) return;
        Act("wait 0.5");
        if (answered()) return;
        std::string calls;
        for (const std::string& c : p.calls) calls += (calls.empty() ? "" : ", ") + c;
        Finding("a button that shows nothing",
                "tapping " + p.ref + " (its click calls " + calls + ") changed nothing a child can see within 0.5 s",
                Gist("tap " + p.ref));
    }

    // ---------------------------------------------------------------- the way on

    struct WayOn {
        std::map<std::string, int> taps;
        std::string lastSignature;
        int lastChange = 0;
        int lastBackKey = -1000000;
        std::string backKeyScreen;  // what the screen was when the back key was last pressed
        std::string backKeyKey;
        std::map<int, int> paints;  // brush sweeps per painting step
    };

    void FinishOrder() {
        const int start = g_.frame;
        const int freshBefore = g_.freshOvens;
        Note("the way on: finish the order from here (frame " + std::to_string(g_.frame) + ")");
        WayOn w;
        for (;;) {
            const Screen s = Observe();
            if (g_.freshOvens > freshBefore && s.oven && s.controller.empty()) {
                if (!replaying_) ++wayOns_;
                // A fresh oven right after the back key: that screen had no way on by touch, and a
                // phone without a back key would have stayed there.
                if (!w.backKeyScreen.empty())
                    Finding("only the back key leads on",
                            "the way on found nothing to touch on this screen, and only the back key left it:\n" + w.backKeyScreen,
                            w.backKeyKey);
                Note("a fresh oven after " + Dice::Hundredths((g_.frame - start) * 100 / 60) + " s");
                g_.stretchStart = g_.trail.size();
                g_.stretchCakeNum = g_.cakeNum;
                return;
            }
            if (w.backKeyScreen.size() && g_.frame - w.lastBackKey > 60) w.backKeyScreen.clear();
            if (g_.frame - start > kWayOnFrames) {
                throw Trouble{"dead end", "the way on did not reach a fresh oven within 60 s of game time\n" + ScreenDetails(s),
                              ScreenKey(s)};
            }
            StepOn(s, w);
        }
    }

    static std::string ScreenKey(const Screen& s) {
        std::string key = s.controller + (s.oven ? " oven" : "");
        for (const Pressable* p : s.Reached()) key += " " + p->name;
        return key;
    }

    std::string ScreenDetails(const Screen& s) {
        std::ostringstream out;
        out << "  screen: ";
        if (!s.controller.empty()) {
            out << "decoration (" << s.controller;
            if (const std::optional<Json> count = Probe("field " + s.controller + ".count")) out << ", count " << (*count)["value"];
            out << ")";
        } else if (s.oven) {
            out << "the oven";
        } else {
            out << "no oven, no decoration screen";
        }
        out << "\n  reached pressables:";
        for (const Pressable* p : s.Reached()) out << "\n    " << p->ref << " (" << p->kind << ")";
        out << "\n  shown but covered or off the screen:";
        for (const Pressable& p : s.pressables)
            if (!p.reached) out << "\n    " << p.ref << " (" << p.kind << ")";
        out << "\n  last log lines:";
        for (const std::string& line : g_.recentLogs) out << "\n    " << line;
        return out.str();
    }

    // One step along the known way on, from whatever the screen is.
    void StepOn(const Screen& s, WayOn& w) {
        if (const std::string now = s.Signature(); now != w.lastSignature) {
            w.lastSignature = now;
            w.lastChange = g_.frame;
        }
        if (const Pressable* p = PickButton(s, w, WayOnMethods())) return TapOn(*p, w, "0.2");
        if (const Pressable* p = Find(s, [](const Pressable& x) { return x.by == "EatingCake"; })) {
            Act("tap " + p->ref);
            return Act("wait 0.35");
        }
        if (const Pressable* p = PickButton(s, w, CloseMethods())) return TapOn(*p, w, "0.5");
        if (s.oven && s.controller.empty() && Bake(s)) return;
        if (!s.controller.empty() && Decorate(s, w)) return;
        if (g_.frame - w.lastChange >= kIdleBeforeAgain)
            if (const Pressable* p = PickButton(s, w, AgainMethods())) return TapOn(*p, w, "0.2");
        // A screen the routine does not know: give it time, then the back key now and then.
        const bool idle = g_.frame - w.lastChange >= kIdleBeforeBackKey;
        if (idle && g_.frame - w.lastBackKey >= kIdleBeforeBackKey) {
            w.lastBackKey = g_.frame;
            w.backKeyScreen = ScreenDetails(s);
            w.backKeyKey = ScreenKey(s);
            return Act("key back");
        }
        Act(idle ? "wait 1.0" : "wait 0.3");
    }

    template <class Pred> static const Pressable* Find(const Screen& s, Pred pred) {
        for (const Pressable& p : s.pressables)
            if (p.reached && pred(p)) return &p;
        return nullptr;
    }

    // The reached button that calls the earliest of `methods`, leaving alone those already tapped
    // often without effect.
    const Pressable* PickButton(const Screen& s, const WayOn& w, const std::vector<std::string>& methods) {
        for (const std::string& m : methods)
            for (const Pressable& p : s.pressables) {
                if (!p.reached || p.kind != "button" || !Calls(p.calls, m)) continue;
                const auto it = w.taps.find(p.ref);
                if (it != w.taps.end() && it->second >= kMaxTapsPerButton) continue;
                return &p;
            }
        return nullptr;
    }

    void TapOn(const Pressable& p, WayOn& w, const char* settle) {
        ++w.taps[p.ref];
        Act("tap " + p.ref);
        Act(std::string("wait ") + settle);
    }

    // The oven: the mould in, then short presses that keep the needle in the ideal band.
    bool Bake(const Screen& s) {
        if (const Pressable* mould = Find(s, [](const Pressable& p) { return Calls(p.calls, "OvenObj.CakeMold_Click"); })) {
            Act("tap " + mould->ref);
            return true;
        }
        const Pressable* fire = Find(s, [](const Pressable& p) { return Calls(p.calls, "OvenObj.FireBtn_Down"); });
        if (!fire) return false;
        const std::optional<Json> needle = Probe("node OvenObj.Needle");
        const double rot = needle ? (*needle)["rot"].get<double>() : 0.0;
        if (rot > -25.0) Act("hold " + fire->ref + " 1.0");
        else if (rot > -72.0) Act("hold " + fire->ref + " 0.1");
        else Act("wait 0.3");
        return true;
    }

    // A decoration screen: paint the two creams, then the top layer and toppings onto the cake.
    bool Decorate(const Screen& s, WayOn& w) {
        const std::string& c = s.controller;
        const std::optional<Json> countField = Probe("field " + c + ".count");
        if (!countField) return false;
        const int count = (*countField)["value"].get<int>();
        if (count == 0 || count == 1) return Paint(s, count, w);
        if (count != 2 && count != 3) return false;
        if (!Shown(c + ".DisCheck")) return false;
        // Step 2 takes the top layer or footers; step 3 toppings, never a trap. Of several, the one
        // tried least.
        const Pressable* best = nullptr;
        int bestTaps = 0;
        for (const Pressable& p : s.pressables) {
            if (!p.reached || p.kind != "drag" || IsTrap(p.name)) continue;
            const std::string parent = p.ParentName();
            const bool fits = count == 2 ? (parent == "Cont1" || parent == "Cont11") : parent == "Cont2";
            if (!fits) continue;
            const int taps = w.taps[p.ref];
            if (!best || taps < bestTaps) best = &p, bestTaps = taps;
        }
        if (!best) return false;
        ++w.taps[best->ref];
        Act("drag " + best->ref + " " + c + ".DisCheck 0.5");
        Act("wait 0.4");
        return true;
    }

    // Presses the brush where it paints (its collider, which then follows the finger) and sweeps
    // over the step's coverage points (the free-painting screen: along its brush path).
    bool Paint(const Screen& s, int count, WayOn& w) {
        const std::string& c = s.controller;
        const Pressable* brush = Find(s, [](const Pressable& p) { return p.kind == "polled"; });
        if (!brush) return false;
        const std::string points = c == "CakeSampleObj" ? c + "/World/BrushPath/" + (count == 0 ? "Base" : "Face")
                                                        : c + (count == 0 ? ".CreamMaksCols" : ".IcingMaksCols");
        const std::optional<Json> parent = Probe("node " + points);
        if (!parent || (*parent)["shown"] != true) return false;
        int shown = 0;
        const int children = (*parent)["children"].get<int>();
        for (int i = 0; i < children; ++i) shown += Shown(points + "/" + std::to_string(i)) ? 1 : 0;
        if (shown == 0 || w.paints[count] >= 3) return false;  // the next button (a way on) finishes it
        ++w.paints[count];
        Act("press " + brush->ref);
        Act("wait 0.2");
        // The press itself may have finished the step (its points are gone then).
        if (Shown(points)) {
            // The free-painting screen's path has many marks; a quick sweep paints enough of it.
            Act("visit " + points + (c == "CakeSampleObj" ? " 0.06" : " 0.1"));
            Act("wait 0.3");
        }
        Act("release");
        Act("wait 0.3");
        return true;
    }

    // ---------------------------------------------------------------- findings

    // Plays `script` in a fresh game of the same seed, then the way on; true when the way on
    // fails. `played` receives what that game played.
    bool WayOnFailsAfter(const std::vector<std::string>& script, std::vector<std::string>* played = nullptr,
                         std::string* details = nullptr) {
        Game saved = std::move(g_);
        const int savedStartUsed = gameStartUsed_;
        replaying_ = true;
        bool fails = false;
        try {
            Launch(saved.seed);
            for (const std::string& line : script)
                if (!IsComment(line)) Act(line);
            FinishOrder();
        } catch (const Trouble& t) {
            fails = t.kind == "dead end";
            if (details) *details = t.details;
        }
        if (played) *played = g_.trail;
        Close(g_);
        replaying_ = false;
        g_ = std::move(saved);
        gameStartUsed_ = savedStartUsed;
        return fails;
    }

    // For a dead end: the shortest script that shows it (a fresh oven of the order, then the
    // stretch of play up to the first action after which the way on fails), and that action.
    struct Isolated {
        std::vector<std::string> script;  // up to and with the culprit, then the failing way on
        std::string culprit;
        std::string before;  // the action before it (a trap dropped just before a wait, say)
        std::string gist;    // what it does: the culprit's, or for a wait the action's before it
    };
    std::optional<Isolated> Isolate(size_t finishAt) {
        const std::vector<std::string>& trail = g_.trail;
        const size_t from = std::min(g_.stretchStart, finishAt);
        std::vector<size_t> actions;  // trail indices of the stretch's actions
        for (size_t i = from; i < finishAt; ++i)
            if (!IsComment(trail[i])) actions.push_back(i);
        // A stretch that starts a run loads its order itself. Another one is tried from a fresh
        // load of its order; when that does not show the dead end (the greeting popup of another
        // load, another random cake), everything the game played before it goes first.
        std::vector<std::string> base;
        if (from >= trail.size() || trail[from].rfind("set CakeNum ", 0) != 0)
            base = {"# a fresh oven of order " + std::to_string(g_.stretchCakeNum),
                    "set CakeNum int " + std::to_string(g_.stretchCakeNum), "load Cake1"};
        auto scriptUpTo = [&](const std::vector<std::string>& start, size_t count) {
            std::vector<std::string> script = start;
            for (size_t k = 0; k < count; ++k) script.push_back(trail[actions[k]]);
            return script;
        };
        if (!WayOnFailsAfter(scriptUpTo(base, actions.size()))) {
            base.assign(trail.begin(), trail.begin() + static_cast<std::ptrdiff_t>(from));
            if (!WayOnFailsAfter(scriptUpTo(base, actions.size()))) return std::nullopt;  // does not replay
        }
        // Where the stretch may be cut: after an action that leaves the finger up (the way on
        // starts with it up), so a brush stroke from its press to its release is one step.
        std::vector<size_t> cuts = {0};
        bool down = false;
        for (size_t k = 0; k < actions.size(); ++k) {
            const std::string& line = trail[actions[k]];
            if (line.rfind("press ", 0) == 0) down = true;
            if (line.rfind("release", 0) == 0) down = false;
            if (!down) cuts.push_back(k + 1);
        }
        if (cuts.back() != actions.size()) cuts.push_back(actions.size());
        // The first cut after which the way on fails.
        size_t lo = 0, hi = cuts.size() - 1;
        if (WayOnFailsAfter(scriptUpTo(base, 0))) hi = 0;
        while (hi - lo > 1) {
            const size_t mid = (lo + hi) / 2;
            if (WayOnFailsAfter(scriptUpTo(base, cuts[mid]))) hi = mid;
            else lo = mid;
        }
        Isolated found;
        if (hi > 0) {
            for (size_t k = cuts[hi - 1]; k < cuts[hi]; ++k) {
                const std::string& line = trail[actions[k]];
                if (line.rfind("wait ", 0) == 0 && k + 1 < cuts[hi]) continue;  // a pause inside a stroke
                found.culprit += (found.culprit.empty() ? "" : "; ") + line;
            }
            if (cuts[hi - 1] > 0) found.before = trail[actions[cuts[hi - 1] - 1]];
            // A wait is lost time, not a way into a dead end: what came before it is (a trap dropped
            // while a quick second topping could still have saved the cake).
            const bool waited = found.culprit.rfind("wait ", 0) == 0 || found.culprit.rfind("key back", 0) == 0;
            found.gist = Gist(waited && !found.before.empty() ? found.before : found.culprit);
        }
        std::vector<std::string> played;
        WayOnFailsAfter(scriptUpTo(base, cuts[hi]), &played);
        found.script = scriptUpTo(base, cuts[hi]);
        found.script.push_back("# the way on from here reaches no fresh oven in 60 s:");
        auto wayOn = std::find_if(played.begin(), played.end(),
                                  [](const std::string& line) { return line.rfind("# the way on: finish", 0) == 0; });
        if (wayOn != played.end()) found.script.insert(found.script.end(), wayOn + 1, played.end());
        return found;
    }

    void Report(const Trouble& t, size_t finishAt) {
        std::optional<Isolated> isolated;
        if (t.kind == "dead end" && !kSanitized) isolated = Isolate(finishAt);
        const bool pinned = isolated && !isolated->gist.empty();
        const std::string key = t.kind + "|" + (pinned ? isolated->gist : t.key.empty() ? FirstLine(t.details) : t.key);
        ++findings_;
        const bool first = reported_.insert(key).second;
        if (pinned) knownCulprits_.insert(isolated->gist);
        std::ostringstream out;
        out << "explorer seed " << seed_ << " (game --seed " << g_.seed << "): " << t.kind << ": " << t.details << "\n";
        if (pinned) {
            out << "  the way on is lost after: " << isolated->culprit << "\n";
            if (!isolated->before.empty()) out << "  (the action before it: " << isolated->before << ")\n";
        }
        if (!first) {
            out << "(the same as an earlier finding of this seed)\n";
        } else {
            out << "replay it: " << CAKESHOP_BINARY << " --headless --script TRAIL --scene Cake1 --data-dir $(mktemp -d) --seed "
                << g_.seed << "\n";
            out << "TRAIL:\n" << Preamble() << AsScript(isolated ? isolated->script : g_.trail);
        }
        ADD_FAILURE() << out.str();
    }

    // A finding that leaves the game playable: reported once, and play goes on.
    void Finding(const std::string& kind, const std::string& details, const std::string& key) {
        if (replaying_ || !reported_.insert(kind + "|" + key).second) return;
        ++findings_;
        ADD_FAILURE() << "explorer seed " << seed_ << " (game --seed " << g_.seed << "): " << kind << ": " << details
                      << "\nreplay it: " << CAKESHOP_BINARY << " --headless --script TRAIL --scene Cake1 --data-dir $(mktemp -d) --seed "
                      << g_.seed << "\nTRAIL:\n"
                      << Preamble() << AsScript(g_.trail);
    }

    static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
    static std::string Join(const std::set<std::string>& names) {
        std::string out;
        for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
        return out;
    }

    const int seed_;
    const int budget_;
    Dice dice_;
    Game g_;
    int games_ = 0;
    int launches_ = 0;
    bool replaying_ = false;  // a replay of a finding: counts nothing, reports nothing
    int used_ = 0;            // frames played in games already over
    int gameStartUsed_ = 0;   // frames played before the current game
    int run_ = 0;
    int wayOns_ = 0;
    int ordersServed_ = 0;
    int findings_ = 0;
    std::set<std::string> familiesSeen_;
    std::set<std::string> reported_;
    std::set<std::string> knownCulprits_;  // the gists of actions that led into dead ends
    std::map<std::string, int> pressed_;   // how often the explorer picked each pressable, by gist
};

// Seeds 1 to 3 (1 under a sanitizer); CAKESHOP_EXPLORER_SEEDS=A-B plays others, for a longer hunt.
// CAKESHOP_EXPLORER_ADVERTS=off plays every game with adverts switched off by a grown-up.
std::vector<int> ExplorerSeeds() {
    int first = 1, last = kSanitized ? 1 : 3;
    if (const char* range = std::getenv("CAKESHOP_EXPLORER_SEEDS")) {
        if (std::sscanf(range, "%d-%d", &first, &last) == 1) last = first;
    }
    std::vector<int> seeds;
    for (int seed = first; seed <= last; ++seed) seeds.push_back(seed);
    return seeds;
}

class ExplorerTest : public ::testing::TestWithParam<int> {};

TEST_P(ExplorerTest, FindsNoDeadEndsInTheGameScene) {
    Explorer bot(GetParam(), kFramesPerSeed);
    bot.Play();
    // The bot itself must have played: the way on reached fresh ovens, and orders were served.
    EXPECT_GT(bot.WayOnsPassed(), 0);
    EXPECT_GT(bot.OrdersServed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ExplorerTest, ::testing::ValuesIn(ExplorerSeeds()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace cs::explorer
