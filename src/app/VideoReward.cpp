// The rewarded videos' reward rows; see VideoReward.h.
#include "app/VideoReward.h"

#include <map>
#include <memory>
#include <stdexcept>

namespace cs {

namespace {
// Holds the reward rows by name, for screens to register and for scene fields to look up. The map
// is built on first use, so a registration during static initialisation finds it ready. Each row
// has its own allocation, so the pointers handed out stay good as more rows are added.
std::map<std::string, std::unique_ptr<VideoReward>>& Rows() {
    static std::map<std::string, std::unique_ptr<VideoReward>> rows;
    return rows;
}
}  // namespace

const VideoReward* RegisterVideoReward(VideoReward row) {
    auto& rows = Rows();
    if (rows.count(row.name)) throw std::logic_error("two video rewards are named " + row.name);
    // Copied before the move: the right side of the assignment runs first, and row.name can't be
    // relied on as the key after it.
    const std::string name = row.name;
    return (rows[name] = std::make_unique<VideoReward>(std::move(row))).get();
}

const VideoReward* FindVideoReward(const std::string& name) {
    const auto it = Rows().find(name);
    return it == Rows().end() ? nullptr : it->second.get();
}

std::vector<std::string> VideoRewardNames() {
    std::vector<std::string> names;
    for (const auto& [name, row] : Rows()) names.push_back(name);
    return names;
}

std::string LoadVideoReward(const VideoReward*& out, const Json& v) {
    if (v.is_null()) {
        out = nullptr;
        return {};
    }
    if (v.is_string())
        if (const VideoReward* row = FindVideoReward(v.get<std::string>())) {
            out = row;
            return {};
        }
    // Reached by an unknown name as well as by a value that is no string; `out` keeps its old
    // value. An empty return means success.
    return "expected " + FieldCodec<const VideoReward*>::TypeName();
}

}  // namespace cs
