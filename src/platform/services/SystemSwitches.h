// The administrator's switches: /etc/cakeshop/config.json, the family's administrator's file for
// every player of the computer (the packaged default holds the three switches set "on"). A JSON
// object that may set "adverts", "promotion" and "reminders" to "on" or "off"; "off" turns that
// off, "on" changes nothing (it cannot turn on what content/config.json turned off). A key whose
// name starts with "_" is a comment and passed over. Any other key, or a switch whose value is
// neither "on" nor "off", is reported (naming the file and the key) and ignored alone; a file that
// cannot be read or is not a JSON object is reported and ignored whole; a missing file is silent.
// The file's place: the option --system-config, else $CAKESHOP_SYSTEM_CONFIG, else
// /etc/cakeshop/config.json. Single-threaded; nlohmann-json.
#pragma once

#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cs {

inline constexpr const char* kSystemConfigFile = "/etc/cakeshop/config.json";
inline constexpr const char* kSystemConfigVariable = "CAKESHOP_SYSTEM_CONFIG";

class SystemSwitches {
public:
    // Reads the file, knowing the switches `keys`; returns the problems, one log line each.
    std::vector<std::string> Load(const std::filesystem::path& file, std::span<const std::string_view> keys);
    void SetOff(std::string key) { off_.insert(std::move(key)); }
    // Whether the file said "off" for the key.
    bool TurnedOff(std::string_view key) const { return off_.find(key) != off_.end(); }

private:
    std::set<std::string, std::less<>> off_ = {};
};

// $CAKESHOP_SYSTEM_CONFIG when it is set and not empty, else /etc/cakeshop/config.json.
std::filesystem::path DefaultSystemConfigFile();

}  // namespace cs
