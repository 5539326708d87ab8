// Small parsers and answers that the driver's session and its command handlers share. Only the
// driver's own files include this; game code talks to the driver through Driver.h.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/driver/Driver.h"

namespace cs::driverdetail {

inline constexpr const char* kKeepSceneName = "DontDestroyOnLoad";
// `wait` and `clock` refuse more than this many seconds: a typo should not hang a run for hours.
inline constexpr double kMaxSeconds = 1e7;
inline constexpr float kDefaultDragSeconds = 0.3f;
inline constexpr float kDefaultVisitSeconds = 0.2f;
// How many recent entries a failed `expect ... contains` shows as its actual value.
inline constexpr size_t kContainsContext = 10;


struct ChannelCommand {
    const char* name;
    Channel channel;
};
// The recorded services a script can query and `expect ... contains` on.
inline constexpr ChannelCommand kChannels[] = {{"logs", Channel::Logs},   {"sounds", Channel::Sounds},
                                        {"vibrations", Channel::Vibrations}, {"toasts", Channel::Toasts},
                                        {"events", Channel::Events}, {"ads", Channel::Ads},
                                        {"opened", Channel::Opened}};


bool IsSpace(char c);
std::string_view Trim(std::string_view s);
// Whole-word numbers: no trailing text, finite.
bool ParseDouble(std::string_view s, double& out);
bool ParseInt64(std::string_view s, int64_t& out);
// Seconds in [0, kMaxSeconds].
bool ParseSeconds(std::string_view s, double& out);
// A child index in a REF: plain digits only.
bool ParseIndex(std::string_view s, size_t& out);
// One line of JSON, invalid UTF-8 replaced rather than thrown on.
std::string Dump(const OrderedJson& j);

OrderedJson ServiceValueJson(const ServiceValue& v);
OrderedJson StoreEntryJson(const std::optional<StoreValue>& v);
// A node's drawn size in world units: its sprite, else its collider, else its UI rectangle.
Vec2 SizeOf(const Node& n);

// ---- comparisons of `expect` ----
enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge, Near };
bool ParseCompareOp(std::string_view s, CompareOp& op);
// Compares `actual` with the script's text; returns a problem with the comparison itself (an empty
// string when it could be made) and sets `passed`.
std::string Compare(const OrderedJson& actual, CompareOp op, std::string_view expected, bool& passed);

// The inspectables that game code registers (RegisterInspectable), by name.
std::map<std::string, std::function<Json()>, std::less<>>& Inspectables();

// Reads "Type.field" of the scene's first such component, or of an inspectable.
bool ReadField(Engine& engine, std::string_view fieldRef, OrderedJson& value, std::string& error);

OrderedJson EntryJson(Channel channel, const ServiceEntry& e);

}  // namespace cs::driverdetail
