// Every file of tests/fuzz/<target>/ played through its fuzz target (fuzz/Targets.h): the seeds
// that content/ and tests/ do not already give, and every input a fuzzer ever found a fault with.
// A fault found once stays fixed, in the normal build and under the sanitizers. An input listed in
// tests/fuzz/known-faults.txt (found, not mended yet) is skipped with the reason given there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/Targets.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

struct CorpusFile {
    std::string target;
    fs::path file;
};

fs::path CorpusRoot() { return fs::path(CAKESHOP_TEST_FIXTURES).parent_path() / "fuzz"; }

void PrintTo(const CorpusFile& c, std::ostream* os) { *os << c.target << "/" << c.file.filename().string(); }

// TARGET/FILE -> why, from known-faults.txt.
std::map<std::string, std::string> KnownFaults() {
    std::map<std::string, std::string> faults;
    std::ifstream in(CorpusRoot() / "known-faults.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t gap = line.find_first_of(" \t");
        faults[line.substr(0, gap)] = gap == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", gap));
    }
    return faults;
}

std::vector<CorpusFile> AllCorpusFiles() {
    std::vector<CorpusFile> files;
    std::error_code ec;
    for (const auto& folder : fs::directory_iterator(CorpusRoot(), ec)) {
        if (!folder.is_directory()) continue;
        for (const auto& entry : fs::directory_iterator(folder.path(), ec))
            if (entry.is_regular_file()) files.push_back({folder.path().filename().string(), entry.path()});
    }
    std::sort(files.begin(), files.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.file < b.file; });
    return files;
}

std::string TestName(const ::testing::TestParamInfo<CorpusFile>& info) {
    std::string name = info.param.target + "_" + info.param.file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class FuzzCorpus : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(FuzzCorpus, PlaysThroughItsTargetCleanly) {
    const CorpusFile& c = GetParam();
    const fuzz::Target* target = fuzz::FindTarget(c.target);
    ASSERT_NE(target, nullptr) << "tests/fuzz/" << c.target << " is the corpus of no fuzz target";
    const std::map<std::string, std::string> knownFaults = KnownFaults();
    const auto known = knownFaults.find(c.target + "/" + c.file.filename().string());
    if (known != knownFaults.end()) GTEST_SKIP() << "a known fault, not mended yet: " << known->second;
    std::ifstream in(c.file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> broken;
    fuzz::SetFailureHandler([&](const std::string& what) { broken.push_back(what); });
    target->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    fuzz::SetFailureHandler(nullptr);
    for (const std::string& what : broken) ADD_FAILURE() << c.file << ": " << what;
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzCorpus, ::testing::ValuesIn(AllCorpusFiles()), TestName);

}  // namespace
}  // namespace cs
