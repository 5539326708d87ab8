// Our house advert network: the one implementation behind both advert SDK interfaces. It serves
// adverts of our own art (other cakes, ovens, customers, each marked "Ad" in a corner) drawn by
// the engine in an overlay canvas kept across scene loads and sorted above every canvas of the
// game: banner strips, the medium-rectangle big banner, full-screen interstitials and app-open
// adverts (their close button appears after closeAfterSeconds), and rewarded videos (a countdown
// of rewardedSeconds, a close button throughout, the reward only when the countdown ends).
// Nothing in it leads outside the game: a click is recorded and opens nothing.
//
// What a load answers (fill, no fill, failure with an error code), after how long and what an
// impression pays come from content/ads/house.json, per network ("mediation", "second") and
// format; the driver's `ads` command changes them. Loads finish after their latency, counted in
// the frames' real time (game time headless, so `--seed` runs repeat), and every callback is
// delivered at the start of a frame, never inside the call that caused it. While a full-screen
// advert shows the game has lost focus, as on a phone; it gains it back when the advert closes.
//
// One per engine (Engine::Facility); every delivery, show and close is recorded on the `ads`
// channel. Single-threaded.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdNetworkSdk.h"
#include "platform/ads/MediationSdk.h"
#include "platform/services/Random.h"

namespace cs {
class Engine;
class Node;
class Text;
}  // namespace cs

namespace cs::ads {

enum class HouseNetworkId { Mediation, Second };
enum class HouseFormat { Banner, BigBanner, Interstitial, Rewarded, AppOpen };
enum class HouseOutcome { Fill, Empty, Fail };

const char* HouseNetworkName(HouseNetworkId network);  // "mediation", "second"
const char* HouseFormatName(HouseFormat format);        // "banner", "bigbanner", ...
std::optional<HouseNetworkId> ParseHouseNetwork(const std::string& name);
std::optional<HouseFormat> ParseHouseFormat(const std::string& name);

// How loads of one network and format are answered.
struct HouseFormatSetting {
    HouseOutcome outcome = HouseOutcome::Fill;
    int code = 0;               // the error code of a failure (MediationErrorCode or kError*)
    double latency = 0.5;       // seconds from the load to its answer
    int64_t paidMicros = 1000;  // what one impression pays, in micro-dollars
    double fillChance = 1.0;    // a fill outcome fills this share of loads; the others find none
};

// The network's frequency cap, as a real network applies the one set for an app: it paces the
// full-screen adverts nobody asked for (interstitials and app-open adverts) by seconds of play,
// the network's clock while the game is in front or one of its adverts shows. While an advert is
// capped the network answers as if it had none: not ready, or a show that shows nothing. Rewarded
// videos the child asks for are never capped, but their close counts for gapSeconds. 0 turns a
// rule off; the default is no cap at all (content/ads/house.json sets the game's).
struct HouseCap {
    double firstAfterSeconds = 0.0;  // none before this much play since the app started
    double everySeconds = 0.0;       // at most one per this much play, from show to show
    double gapSeconds = 0.0;         // none within this long of the close of any full-screen advert
};

struct HouseSettings {
    double startLatency = 0.3;      // from Initialize to its callback
    double closeAfterSeconds = 5.0;  // interstitial and app-open close button
    double rewardedSeconds = 15.0;   // the rewarded countdown
    std::string mediationLabel = "House Mediation";  // the network name of mediation impressions
    std::map<std::pair<HouseNetworkId, HouseFormat>, HouseFormatSetting> formats;
    HouseCap cap;

    HouseFormatSetting& Of(HouseNetworkId network, HouseFormat format) { return formats[{network, format}]; }
};

// The settings of a house.json text; error names the first bad entry (settings stay default).
HouseSettings ParseHouseSettings(const std::string& json, std::string& error);

class HouseNetwork {
public:
    explicit HouseNetwork(Engine& engine);
    ~HouseNetwork();
    HouseNetwork(const HouseNetwork&) = delete;
    HouseNetwork& operator=(const HouseNetwork&) = delete;

    MediationSdk& Mediation();
    AdNetworkSdk& Second();

    HouseSettings& Settings() { return settings_; }

    // --- what the player does (the close button and the creative's own touch, the driver) ---
    struct FullscreenState {
        HouseNetworkId network = HouseNetworkId::Mediation;
        HouseFormat format = HouseFormat::Interstitial;
        std::string unit;
        double elapsed = 0.0;
        bool closable = false;
        bool rewardEarned = false;
    };
    // The full-screen advert on the screen, if any.
    std::optional<FullscreenState> Showing() const;
    // Closes the shown full-screen advert; false (and a reason) when none shows or its close
    // button has not appeared yet.
    bool Close(std::string& why);
    // A touch on the shown advert, or else on the first visible banner.
    bool Click(std::string& why);
    // Plays the shown rewarded video to its end (the reward follows between frames).
    bool Watch(std::string& why);
    // How many banners are on the screen (loaded, shown, not destroyed).
    int VisibleBanners() const;
    // Seconds of play so far: the network's clock while the game is in front or one of its
    // full-screen adverts shows. The cap counts in it.
    double PlayTime() const;
    // Why the cap holds an interstitial or app-open advert back now ("first", "every", "gap"), or
    // "" when one may show.
    std::string CapReason() const;
    // Shows one advert of that network and format through its SDK, as a facade would (start,
    // load, show once loaded): for looking at the adverts (the driver's `ad show`). Its callbacks
    // go nowhere. False (and why) for a format the network does not have.
    bool Preview(HouseNetworkId network, HouseFormat format, std::string& why);

    // Internal: the shared bookkeeping and the two SDK faces live in the .cpp. Advert objects
    // hold the core weakly, so one kept past the engine's end (in a static) does nothing.
    struct Core;
    struct Faces;

private:
    void BetweenFrames(float realDt);

    Engine& engine_;
    HouseSettings settings_;
    std::shared_ptr<Core> core_;
    std::unique_ptr<Faces> faces_;
    std::vector<std::shared_ptr<void>> previews_;  // the advert objects Preview made
};

// The house network of the running engine.
HouseNetwork& House();

}  // namespace cs::ads
