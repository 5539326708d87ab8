// The administrator's switches; see SystemSwitches.h.
#include "platform/services/SystemSwitches.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/services/Files.h"

namespace cs {

// Reads a JSON file of named switches and remembers those that are "off"; TurnedOff then answers
// from that set. Load starts by emptying the set, so a SetOff made earlier is lost and has to
// follow Load. Problems are returned as texts, not thrown.
std::vector<std::string> SystemSwitches::Load(const std::filesystem::path& file, std::span<const std::string_view> keys) {
    off_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    const std::string where = "config: " + file.string();
    std::string text;
    if (!ReadWholeFile(file, text)) return {where + " cannot be read; ignored"};
    // With exceptions disabled, a syntax error gives a discarded value, which the next line tests.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {where + " is not a JSON object; ignored"};
    std::vector<std::string> problems;
    for (const auto& [key, value] : doc.items()) {
        if (key.starts_with('_')) continue;  // a comment
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            problems.push_back(where + ": '" + key + "' is not a switch of this file; ignored");
            continue;
        }
        // A value that is not a string, such as false, equals neither word and is reported.
        if (value == "off") off_.insert(key);
        else if (value != "on") problems.push_back(where + ": '" + key + "' is neither \"on\" nor \"off\"; ignored");
    }
    return problems;
}

std::filesystem::path DefaultSystemConfigFile() {
    if (const char* set = std::getenv(kSystemConfigVariable); set && *set) return set;
    return kSystemConfigFile;
}

}  // namespace cs
