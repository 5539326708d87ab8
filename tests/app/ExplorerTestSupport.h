// The exploring bot's pieces (ExplorerTest.cpp): how long it plays, the decoration families and
// the button methods it knows, what it reads of a screen, its dice, and the driver scripts it
// writes of what it did.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/DriverPipe.h"
#include "../support/Sanitized.h"

namespace cs::explorer {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using testing::kSanitized;

// Under the sanitizers one seed runs, long enough to serve at least one whole order (an order with
// its gifts and popups takes about 7,000 frames).
constexpr int kFramesPerSeed = kSanitized ? 10000 : 20000;
constexpr int kWayOnFrames = 60 * 60;     // the finish routine's 60 s of game time
constexpr int kIdleBeforeBackKey = 8 * 60;  // a screen that shows nothing new gets this long before the back key
// Starting again is a way on only where nothing leads forward: the screen has stood still this
// long (a failed cake's splash settles in about 4 s; a step advance or a bake ending moves sooner).
constexpr int kIdleBeforeAgain = 2 * 60;
constexpr int kMaxTapsPerButton = 3;      // a way-on button that does nothing is left alone after this
constexpr int kGuideFrames = 20 * 60;     // at most this far along the way on before random play

// The decoration families and orders that show them (orders above 30 are the random cake).
struct Family {
    const char* controller;
    std::vector<int> orders;
};
inline const std::vector<Family>& Families() {
    static const std::vector<Family> families = {
        {"Cake1Obj", {0, 2, 5, 8, 12, 18, 23, 27}},
        {"Cake0Obj", {1, 3, 6, 10, 15, 22}},
        {"UnicornCake1Obj", {4, 7, 11, 16, 20, 26, 30}},
        {"Cake1Obj (two tiers)", {9, 13, 17, 21, 25, 28}},
        {"CakeSampleObj", {14, 19, 24, 29}},
        {"RandCakeObj", {31, 34, 37, 40, 45}},
    };
    return families;
}
inline const std::set<std::string>& ControllerClasses() {
    static const std::set<std::string> names = {"Cake1Obj",      "UnicornCake1Obj", "RandCakeObj",
                                                "Cake0Obj",      "DoubleCakeObj",   "CakeSampleObj"};
    return names;
}

// Click methods that lead on towards the next order, most wanted first.
inline const std::vector<std::string>& WayOnMethods() {
    static const std::vector<std::string> methods = {"NextOrder_Click", "CollectBtnClick", "Contnue_Click",
                                                     "ContinueClick",   "OrderResume.Reopen", "NextBtn_Click"};
    return methods;
}
// Click methods that start the order again (a retry after a failure, the decorating bar's retry):
// a way on too, but only where nothing leads forward, or the routine would never serve an order.
inline const std::vector<std::string>& AgainMethods() {
    static const std::vector<std::string> methods = {"OrderResume.Retry", "TryAgain", "Retry_Click", "BeaterRetry_Click"};
    return methods;
}
// Click methods that close an overlay (a greeting popup, the settings, the cake menu) and give the
// screen below back. An order popup's cross is not one of them: it closes the order.
inline const std::vector<std::string>& CloseMethods() {
    static const std::vector<std::string> methods = {"SimplePopup.Close",       "MainController.CrossPop_Click",
                                                     "ActiveSwitch.Deactivate", "ParentalGate.Close",
                                                     "SettingsObj.CrossBtnClick", "CakeMenuObj.CrossBtnClick",
                                                     "unlockPop.Cross_Click",   "NoInternetPopup.Retry",
                                                     "ShowCrossPromotion_ZK.HideCrossPromo", "ShareSavedCard.Close",
                                                     "GifCrossPromotionHandler_ZK.ClosePanel"};
    return methods;
}
// Buttons whose click is known to show nothing yet (screenshot sharing: docs/serving.md).
inline const std::set<std::string>& QuietOnPurpose() {
    static const std::set<std::string> calls = {"OrderComp_Obj.ShareScreen"};
    return calls;
}
inline bool IsTrap(const std::string& name) { return name == "Mixer" || name == "MixerBomb" || name == "TimerBomb"; }

inline bool Calls(const std::vector<std::string>& calls, const std::string& method) {
    for (const std::string& c : calls) {
        if (c == method) return true;
        // A bare method name matches it on any class.
        if (method.find('.') == std::string::npos && c.size() > method.size() &&
            c.compare(c.size() - method.size(), method.size(), method) == 0 && c[c.size() - method.size() - 1] == '.')
            return true;
    }
    return false;
}

struct Pressable {
    std::string ref, name, kind, by;
    bool reached = false;
    std::vector<std::string> calls;
    // The name of the object's parent, from its path.
    std::string ParentName() const {
        const size_t last = ref.rfind('/');
        if (last == std::string::npos || last == 0) return {};
        const size_t before = ref.rfind('/', last - 1);
        return ref.substr(before + 1, last - before - 1);
    }
};

// What the bot sees of the screen.
struct Screen {
    std::vector<Pressable> pressables;
    std::string controller;  // the active decoration screen's controller class, or empty
    bool oven = false;       // the oven's behaviour is active
    std::vector<const Pressable*> Reached() const {
        std::vector<const Pressable*> out;
        for (const Pressable& p : pressables)
            if (p.reached) out.push_back(&p);
        return out;
    }
    std::string Signature() const {
        std::string s = controller + "|" + (oven ? "oven" : "") + "|";
        for (const Pressable* p : Reached()) s += p->ref + ";";
        return s;
    }
};

// The bot's own generator (splitmix64), so a seed picks the same actions on every machine.
class Dice {
public:
    explicit Dice(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // Seconds in [lo, hi], in hundredths, as a command would write them.
    std::string Seconds(double lo, double hi) {
        const int a = static_cast<int>(std::lround(lo * 100)), b = static_cast<int>(std::lround(hi * 100));
        return Hundredths(Between(a, b));
    }
    static std::string Hundredths(int h) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d.%02d", h / 100, h % 100);
        return buf;
    }

private:
    uint64_t state_;
};

// What ends a game of the bot: the test fails with it, and a fresh game starts.
struct Trouble {
    std::string kind;      // a short name to group findings by
    std::string details;
    std::string key = {};  // findings with the same kind and key are one finding
};

inline bool IsComment(const std::string& line) { return !line.empty() && line[0] == '#'; }

// What an action does, the same on every screen of a family: the decoration screen's own name
// in a path left out, no durations, and a hold or a drag that ends where it began read as the
// click they are: "hold /Cake1/Decorations/Cake7/Canvas/NextBtn 0.5" reads
// "tap /Cake1/Decorations/*/Canvas/NextBtn".
inline std::string Gist(const std::string& command) {
    auto general = [](std::string ref) {
        for (const char* screens : {"/Decorations/RandomCake/", "/Decorations/"}) {
            const size_t at = ref.find(screens);
            if (at == std::string::npos) continue;
            const size_t from = at + std::strlen(screens);
            const size_t to = ref.find('/', from);
            if (to != std::string::npos) ref.replace(from, to - from, "*");
            break;
        }
        return ref;
    };
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        if (std::isdigit(static_cast<unsigned char>(word[0])) != 0) continue;
        words.push_back(word[0] == '/' ? general(word) : word);
    }
    if (words.empty()) return {};
    if (words[0] == "hold" || (words[0] == "drag" && words.size() == 3 && words[1] == words[2])) words = {"tap", words[1]};
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// A trail as a driver script, with runs of waits merged into one `frames` line.
inline std::string AsScript(const std::vector<std::string>& lines) {
    std::ostringstream out;
    int64_t waiting = 0;
    auto flush = [&] {
        if (waiting > 0) out << "frames " << waiting << "\n";
        waiting = 0;
    };
    for (const std::string& line : lines) {
        if (line.rfind("wait ", 0) == 0) {
            waiting += std::llround(std::stod(line.substr(5)) * 60.0);
            continue;
        }
        flush();
        out << line << "\n";
    }
    flush();
    return out.str();
}

// One game process and what the bot knows of it.
struct Game {
    std::unique_ptr<testing::DriverPipe> pipe;
    fs::path dir;
    int seed = 0;                      // its --seed
    int frame = 1;                     // its frame count
    int freshOvens = 0;                // "Oven Scene Start" reports seen
    int cakeNum = 0;
    std::vector<std::string> trail;    // its actions and the bot's notes: a driver script
    std::vector<std::string> recentLogs;
    size_t stretchStart = 0;           // trail index of the latest fresh oven or run start
    int stretchCakeNum = 0;            // "CakeNum" there
};

}  // namespace cs::explorer
