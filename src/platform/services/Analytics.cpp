// The local analytics sinks; see Analytics.h.
#include "platform/services/Analytics.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/services/Services.h"

namespace cs {

namespace {

using Json = nlohmann::ordered_json;

// Shortest text that reads back as the same double ("0.0015", not "0.001500").
std::string DoubleText(double value) {
    // Fixed notation, never an exponent ("0.0005"); the buffer holds the longest double.
    char buf[1100];
    // `to_chars` adds no terminating zero, so the string's end comes from `result.ptr`. Infinity
    // and NaN come out as words, not digits.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, result.ptr);
}

// Joins the pairs with single spaces: {a: 1, b: 2} gives "a 1 b 2". An empty dictionary gives an
// empty string, which CustomEvent checks for beforehand so as not to leave a trailing space.
std::string DictText(const TextDict& dict) {
    std::string out;
    for (const auto& [key, value] : dict) out += (out.empty() ? "" : " ") + key + " " + value;
    return out;
}

Json DictJson(const TextDict& dict) {
    // Starting from an explicit object makes an empty dictionary dump as {} and not as null.
    Json j = Json::object();
    for (const auto& [key, value] : dict) j[key] = value;
    return j;
}

}  // namespace

const char* AdActionName(AdAction action) {
    switch (action) {
        case AdAction::Undefined: return "Undefined";
        case AdAction::Clicked: return "Clicked";
        case AdAction::Show: return "Show";
        case AdAction::FailedShow: return "FailedShow";
        case AdAction::RewardReceived: return "RewardReceived";
        case AdAction::Request: return "Request";
        case AdAction::Loaded: return "Loaded";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new action lacks a name.
    return "Undefined";
}

const char* AdTypeName(AdType type) {
    switch (type) {
        case AdType::Undefined: return "Undefined";
        case AdType::Video: return "Video";
        case AdType::RewardedVideo: return "RewardedVideo";
        case AdType::Playable: return "Playable";
        case AdType::Interstitial: return "Interstitial";
        case AdType::OfferWall: return "OfferWall";
        case AdType::Banner: return "Banner";
    }
    return "Undefined";
}

// ---- the rotating file ----

RotatingJsonLog::RotatingJsonLog(std::filesystem::path file, uintmax_t limitBytes)
    : file_(std::move(file)), limit_(limitBytes) {}

// The suffix goes before the real extension: analytics.jsonl becomes analytics.1.jsonl, in the
// same directory, so the rename stays on one file system.
std::filesystem::path RotatingJsonLog::Previous() const {
    std::filesystem::path p = file_;
    p.replace_extension(".1" + file_.extension().string());
    return p;
}

// Adds one line, moving the full file aside first when needed. Returns false when the rename, the
// open or the write fails; `size_` then does not count the line.
bool RotatingJsonLog::Append(const std::string& line) {
    std::error_code ec;
    if (!sized_) {
        // A file left by an earlier run counts towards the limit.
        const uintmax_t existing = std::filesystem::file_size(file_, ec);
        // A file that cannot be sized, typically because it does not exist yet, counts as empty.
        // The size is asked once; after that `size_` is kept by hand.
        size_ = ec ? 0 : existing;
        sized_ = true;
    }
    // The extra byte is the newline.
    const uintmax_t bytes = line.size() + 1;
    // With a limit of 100 and 90 bytes written, a 10-character line needs 11, makes 101 and
    // rotates. An empty file is never rotated, so a line longer than the limit still gets written,
    // alone. The rename replaces the previous rotated file, so at most two files remain.
    if (size_ > 0 && size_ + bytes > limit_) {
        std::filesystem::rename(file_, Previous(), ec);
        if (ec) return false;
        size_ = 0;
    }
    // Binary mode keeps the newline a single byte on every platform, which the count above relies
    // on.
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    if (!out) return false;
    out << line << '\n';
    // Flushing brings a full disk to light here, while the stream can still be checked, and not
    // silently in the destructor.
    out.flush();
    if (!out) return false;
    size_ += bytes;
    return true;
}

// ---- the four sinks ----

struct LocalAnalytics::Product final : ProductAnalytics {
    LocalAnalytics& owner;
    explicit Product(LocalAnalytics& o) : owner(o) {}
    void ReportEvent(const std::string& name, const ProductDict& values) override {
        // The text is the dictionary alone ("Oven Scene Start", "Interstitial Loaded"): what a
        // level or advert report says, the event's name being in its fields.
        std::string text;
        Json params = Json::object();
        for (const auto& [key, value] : values) {
            if (!text.empty()) text += " ";
            // A value is either plain text or a nested dictionary; the nested one is flattened in
            // the text but stays an object in the JSON.
            if (const auto* plain = std::get_if<std::string>(&value)) {
                text += key + " " + *plain;
                params[key] = *plain;
            } else {
                const TextDict& inner = std::get<TextDict>(value);
                text += key + " " + DictText(inner);
                params[key] = DictJson(inner);
            }
        }
        owner.Emit("product", text, name, params.dump());
    }
};

struct LocalAnalytics::Game final : GameAnalytics {
    LocalAnalytics& owner;
    explicit Game(LocalAnalytics& o) : owner(o) {}
    // The parameters must be valid JSON even when there are none, since Emit pastes them into the
    // line unquoted.
    void Initialize() override { owner.Emit("game", "game analytics start", "start", "{}"); }
    void AdEvent(AdAction action, AdType type, const std::string& network, const std::string& placement) override {
        // A list made only of pairs that start with a string becomes a JSON object, not an array.
        Json params = {{"action", AdActionName(action)}, {"type", AdTypeName(type)}, {"network", network}, {"placement", placement}};
        owner.Emit("game", std::string("ad event ") + AdActionName(action) + " " + AdTypeName(type) + " " + network + " " + placement,
                   "ad", params.dump());
    }
};

struct LocalAnalytics::Event final : EventAnalytics {
    LocalAnalytics& owner;
    explicit Event(LocalAnalytics& o) : owner(o) {}
    void LogEvent(const std::string& name, const std::vector<EventParam>& params) override {
        std::string text = name;
        Json j = Json::object();
        for (const auto& [key, value] : params) {
            if (const auto* t = std::get_if<std::string>(&value)) {
                text += " " + key + "=" + *t;
                // A repeated name appears twice in the text, but the JSON keeps only its last
                // value.
                j[key] = *t;
            } else {
                const double d = std::get<double>(value);
                text += " " + key + "=" + DoubleText(d);
                // Stored as a number, not as the text above; JSON has no infinity or NaN, so those
                // dump as null.
                j[key] = d;
            }
        }
        owner.Emit("event", text, name, j.dump());
    }
};

struct LocalAnalytics::Engine final : EngineAnalytics {
    LocalAnalytics& owner;
    explicit Engine(LocalAnalytics& o) : owner(o) {}
    void Initialize() override { owner.Emit("engine", "analytics start", "start", "{}"); }
    void CustomEvent(const std::string& name, const TextDict& values) override {
        owner.Emit("engine", name + (values.empty() ? "" : " " + DictText(values)), name, DictJson(values).dump());
    }
};

LocalAnalytics::LocalAnalytics(const std::filesystem::path& dataDir, std::function<std::string()> stamp, uintmax_t limitBytes)
    : stamp_(std::move(stamp)),
      product_(std::make_unique<Product>(*this)),
      game_(std::make_unique<Game>(*this)),
      event_(std::make_unique<Event>(*this)),
      engine_(std::make_unique<Engine>(*this)) {
    // Without a data directory `log_` stays null and events are only recorded.
    if (!dataDir.empty()) log_ = std::make_unique<RotatingJsonLog>(dataDir / "analytics.jsonl", limitBytes);
}

// Defined here because the owned sink types are complete only in this file, and `unique_ptr` needs
// that to delete them.
LocalAnalytics::~LocalAnalytics() = default;

// The pointers are borrowed: they stay valid only while this object lives.
AnalyticsSinks LocalAnalytics::Sinks() { return {product_.get(), game_.get(), event_.get(), engine_.get()}; }

// Every sink ends here. The event is recorded first, so it is kept even when the file cannot be
// written; `paramsJson` must already be serialised JSON.
void LocalAnalytics::Emit(const std::string& sink, const std::string& text, const std::string& name, const std::string& paramsJson) {
    GameServices().Record(Channel::Events, text, {{"sink", sink}, {"event", name}, {"params", paramsJson}});
    if (!log_) return;
    // Built by hand so the parameters keep the order they were sent in.
    std::string line = "{\"time\":" + Json(stamp_ ? stamp_() : std::string()).dump() + ",\"sink\":" + Json(sink).dump() +
                       ",\"event\":" + Json(name).dump() + ",\"params\":" + paramsJson + "}";
    // Append comes first in the condition, so each event still tries the file after a failure; the
    // flag silences only the message.
    if (!log_->Append(line) && !writeFailureLogged_) {
        writeFailureLogged_ = true;  // once a run: a full disk must not flood the log
        Log("analytics: cannot write " + log_->File().string() + "; events are only recorded");
    }
}

}  // namespace cs
