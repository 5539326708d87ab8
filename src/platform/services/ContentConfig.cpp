// The packager's configuration; see ContentConfig.h.
#include "platform/services/ContentConfig.h"

#include <nlohmann/json.hpp>

#include "platform/services/Files.h"

namespace cs {

std::string ContentConfig::Load(const std::filesystem::path& file) {
    text_.clear();
    if (!ReadWholeFile(file, text_)) return {};
    const nlohmann::json doc = nlohmann::json::parse(text_, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return "config: " + file.string() + " is not a JSON object; ignored";
    std::map<std::string, std::string, std::less<>> read;
    for (const auto& [key, value] : doc.items()) {
        // A section (an object, such as "ping") belongs to the facility that reads it.
        if (value.is_object()) continue;
        if (!value.is_string()) return "config: " + file.string() + ": '" + key + "' is not a text; ignored";
        read[key] = value.get<std::string>();
    }
    values_ = std::move(read);
    return {};
}

std::string ContentConfig::Text(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

}  // namespace cs
