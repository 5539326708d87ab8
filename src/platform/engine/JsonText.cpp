// Bounded, exception-free JSON reading; see JsonText.h.
#include "platform/engine/JsonText.h"

#include <fstream>
#include <sstream>

#include "platform/services/Files.h"

namespace cs {

namespace {

using Json = nlohmann::json;

constexpr uintmax_t kMaxJsonFileBytes = uintmax_t{64} << 20;

std::string PlaceOf(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the first bracket that opens a level deeper than `maxNesting` is, or npos. A plain scan
// (strings skipped), so that a too-deep text is refused before anything recursive sees it.
size_t FirstTooDeep(std::string_view text, int maxNesting) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxNesting) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

// The parser's message without its "[json.exception.parse_error.101] " prefix.
std::string WithoutPrefix(const char* what) {
    std::string text = what;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find("] ");
        if (close != std::string::npos) text.erase(0, close + 2);
    }
    return text;
}

bool OnlyBlanks(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

}  // namespace

bool ParseJsonText(std::string_view text, Json& out, std::string& reason, int maxNesting) {
    if (OnlyBlanks(text)) {
        reason = "empty: there is no JSON in it";
        return false;
    }
    if (const size_t deep = FirstTooDeep(text, maxNesting); deep != std::string_view::npos) {
        reason = PlaceOf(text, deep) + ": nested more than " + std::to_string(maxNesting) + " levels deep";
        return false;
    }
    try {
        out = Json::parse(text);
        return true;
    } catch (const Json::parse_error& e) {
        // The parser read to the end and wanted more: the usual sign of a file cut short.
        if (e.byte > text.size())
            reason = "cut short: the text ends (" + PlaceOf(text, text.size()) + ") before the JSON is complete";
        else
            reason = "not valid JSON (" + WithoutPrefix(e.what()) + ")";
    } catch (const Json::out_of_range& e) {
        // Only "number overflow parsing '1e999'" comes here; it gives no place, so find the number.
        const std::string what = e.what();
        const size_t open = what.find('\'');
        const size_t close = open == std::string::npos ? std::string::npos : what.find('\'', open + 1);
        const std::string number = close == std::string::npos ? std::string() : what.substr(open + 1, close - open - 1);
        const size_t at = number.empty() ? std::string_view::npos : text.find(number);
        reason = (at == std::string_view::npos ? std::string() : PlaceOf(text, at) + ": ") + "the number " +
                 (number.empty() ? std::string("here") : number) + " is too large";
    } catch (const Json::exception& e) {
        reason = "not valid JSON (" + WithoutPrefix(e.what()) + ")";
    }
    out = nullptr;
    return false;
}

bool ReadTextFile(const std::filesystem::path& file, std::string& text, std::string& error) {
    // A folder or a pipe under a content name must not hang or mislead the loader, and a file of
    // gigabytes is no content of ours: say what it is instead of reading it.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = file.string() + ": not a plain file";
        return false;
    }
    const uintmax_t size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(file, ec) : 0;
    if (!ec && size > kMaxJsonFileBytes) {
        error = file.string() + ": larger than " + std::to_string(kMaxJsonFileBytes >> 20) + " MB";
        return false;
    }
    if (!ReadWholeFile(file, text)) {
        error = file.string() + ": cannot be read";
        return false;
    }
    return true;
}

bool ReadJsonFile(const std::filesystem::path& file, Json& out, std::string& error, int maxNesting) {
    std::string text, reason;
    if (!ReadTextFile(file, text, error)) return false;
    if (!ParseJsonText(text, out, reason, maxNesting)) {
        error = file.string() + ": " + reason;
        return false;
    }
    return true;
}

bool NestsDeeperThan(std::string_view text, int maxNesting) {
    return FirstTooDeep(text, maxNesting) != std::string_view::npos;
}

Json ParseJsonShallow(std::string_view text, int maxNesting) {
    const Json::parser_callback_t keepShallow = [maxNesting](int depth, Json::parse_event_t event, Json&) {
        return !((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                 depth >= maxNesting);
    };
    Json doc = Json::parse(text, keepShallow, false);
    return doc.is_discarded() ? Json(nullptr) : doc;
}

}  // namespace cs
