// cakeshop_scene_texts CONTENT_DIR OUT.pot: writes the texts the game's scenes show, with the
// files that show them, as a catalogue template that xgettext merges with the texts of the code
// (the `pot` target of CMakeLists.txt makes po/cakeshop.pot of both).
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/po/SceneTexts.h"

namespace {

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out + "\"";
}

// The file as the repository names it: from "content/" on.
std::string Reference(const std::string& file) {
    const size_t at = file.rfind("content/");
    return at == std::string::npos ? file : file.substr(at);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cakeshop_scene_texts CONTENT_DIR OUT.pot\n");
        return 2;
    }
    std::string error;
    const cs::po::ShownTexts texts = cs::po::CollectShownTexts(argv[1], {}, error);
    if (!error.empty()) {
        std::fprintf(stderr, "cakeshop_scene_texts: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Content-Transfer-Encoding: 8bit\\n\"\n";
    for (const auto& [text, files] : texts) {
        out << "\n";
        for (const std::string& file : files) out << "#: " << Reference(file) << "\n";
        out << "msgid " << Quoted(text) << "\nmsgstr \"\"\n";
    }
    if (!out) {
        std::fprintf(stderr, "cakeshop_scene_texts: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
