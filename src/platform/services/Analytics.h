// The four analytics sinks the game reports to, each told by kind: product analytics (an event
// name and a dictionary of texts, which may nest one level), game analytics (its own start and a
// dedicated advert event), event analytics (an event name and typed parameters in a fixed order,
// used for advert revenue) and the engine's analytics service (its start and custom events).
//
// The game only sends; nothing it does depends on an answer. Our one implementation, LocalAnalytics,
// keeps everything on the machine: each event is recorded on the services' `events` channel (what
// the headless driver's `events` query and `expect events contains` read) and, when a data folder is
// given, appended as one JSON line to DATA/analytics.jsonl. The file is rotated at 1 MiB and two
// files are kept (analytics.jsonl and the previous analytics.1.jsonl), so the log never grows
// without bound on a child's tablet. No identifier of any kind (player, device, advertising,
// session) is created, stored or written: a line says what happened and when, nothing about who.
//
// Limits: single-threaded; a line that cannot be written is dropped with one log line per run (the
// game must not stall on a full disk). Depends on nlohmann-json and the services recorder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace cs {

// The game-analytics advert vocabulary, sent by name.
enum class AdAction { Undefined, Clicked, Show, FailedShow, RewardReceived, Request, Loaded };
enum class AdType { Undefined, Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };
const char* AdActionName(AdAction action);
const char* AdTypeName(AdType type);

using TextDict = std::vector<std::pair<std::string, std::string>>;
// A product-analytics value: a text, or one nested dictionary of texts.
using ProductValue = std::variant<std::string, TextDict>;
using ProductDict = std::vector<std::pair<std::string, ProductValue>>;
// An event-analytics parameter: a text or a double, kept in the order given.
using EventParam = std::pair<std::string, std::variant<std::string, double>>;

class ProductAnalytics {
public:
    virtual ~ProductAnalytics() = default;
    virtual void ReportEvent(const std::string& name, const ProductDict& values) = 0;
};

class GameAnalytics {
public:
    virtual ~GameAnalytics() = default;
    virtual void Initialize() = 0;
    virtual void AdEvent(AdAction action, AdType type, const std::string& network, const std::string& placement) = 0;
};

class EventAnalytics {
public:
    virtual ~EventAnalytics() = default;
    virtual void LogEvent(const std::string& name, const std::vector<EventParam>& params) = 0;
};

class EngineAnalytics {
public:
    virtual ~EngineAnalytics() = default;
    virtual void Initialize() = 0;
    virtual void CustomEvent(const std::string& name, const TextDict& values) = 0;
};

// Where the game's reports go. `product` may be null: that SDK's instance is optional, and the
// game skips its events when there is none.
struct AnalyticsSinks {
    ProductAnalytics* product = nullptr;
    GameAnalytics* game = nullptr;
    EventAnalytics* event = nullptr;
    EngineAnalytics* engine = nullptr;
};

// An append-only JSON-lines file with one rotation: when a line would take the file past
// `limitBytes`, the file becomes NAME.1.jsonl (replacing the older one) and a new file begins.
class RotatingJsonLog {
public:
    static constexpr uintmax_t kDefaultLimit = 1024 * 1024;
    explicit RotatingJsonLog(std::filesystem::path file, uintmax_t limitBytes = kDefaultLimit);
    // Appends `line` and a newline. False when it could not be written.
    bool Append(const std::string& line);
    const std::filesystem::path& File() const { return file_; }
    std::filesystem::path Previous() const;

private:
    std::filesystem::path file_;
    uintmax_t limit_ = kDefaultLimit;
    uintmax_t size_ = 0;
    bool sized_ = false;
};

// The four local sinks over one shared writer.
class LocalAnalytics {
public:
    // dataDir empty: events are only recorded, no file is written. `stamp` gives the time text of
    // a line (the game's injectable wall clock, so headless runs stay deterministic).
    LocalAnalytics(const std::filesystem::path& dataDir, std::function<std::string()> stamp,
                   uintmax_t limitBytes = RotatingJsonLog::kDefaultLimit);
    ~LocalAnalytics();
    LocalAnalytics(const LocalAnalytics&) = delete;
    LocalAnalytics& operator=(const LocalAnalytics&) = delete;

    AnalyticsSinks Sinks();
    // Records the event on the `events` channel under `text` and writes its line; `paramsJson` is
    // the JSON text of its parameters (an object, in the order sent).
    void Emit(const std::string& sink, const std::string& text, const std::string& name, const std::string& paramsJson);

private:
    struct Product;
    struct Game;
    struct Event;
    struct Engine;
    std::unique_ptr<RotatingJsonLog> log_;
    std::function<std::string()> stamp_;
    bool writeFailureLogged_ = false;
    std::unique_ptr<Product> product_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<Event> event_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace cs
