// The driver's `store` query on a large store: the answer is every key once, sorted bytewise,
// in exactly the bytes the protocol promises, whatever the keys hold (quotes, controls, unicode,
// case, prefixes). Its speed is measured in bench/DriverBench.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "tests/platform/EngineTestSupport.h"
#include "platform/driver/Driver.h"
#include "platform/store/ProgressStore.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

// One entry as the protocol writes it, built from its parts: the escaped key and the value.
std::string ExpectedEntry(const std::string& key, const StoreValue& v) {
    const auto text = [](const OrderedJson& j) { return j.dump(); };
    std::string out = text(key) + ":{\"type\":";
    switch (v.type) {
        case StoreType::Int: out += "\"int\",\"value\":" + std::to_string(v.i); break;
        case StoreType::Float: out += "\"float\",\"value\":" + text(static_cast<double>(v.f)); break;
        case StoreType::Text: out += "\"text\",\"value\":" + text(v.s); break;
    }
    return out + "}";
}

TEST(DriverStoreTest, EveryKeyOnceSortedBytewiseInTheProtocolsBytes) {
    const fs::path data = testing::MakeTempDir("driver-store");
    std::map<std::string, StoreValue> values;
    const auto put = [&](const std::string& key, StoreValue v) { values[key] = std::move(v); };
    // Keys whose order or escaping goes wrong first.
    put("a", {StoreType::Int, -2147483647 - 1, 0, {}});
    put("a ", {StoreType::Int, 2147483647, 0, {}});
    put("ab", {StoreType::Float, 0, 0.125f, {}});
    put("B", {StoreType::Float, 0, -3.75f, {}});
    put("Z", {StoreType::Text, 0, 0, "say \"hi\"\n\ttab \\ back"});
    put("\xc3\xa9t\xc3\xa9", {StoreType::Text, 0, 0, "g\xc3\xa2teau"});
    put("quote\"key", {StoreType::Int, 7, 0, {}});
    put("back\\slash", {StoreType::Int, 8, 0, {}});
    put("new\nline", {StoreType::Int, 9, 0, {}});
    put("\x01", {StoreType::Int, 1, 0, {}});
    put("", {StoreType::Text, 0, 0, ""});
    // And many more, written in an order that is not theirs.
    for (int i = 0; i < 3000; ++i) {
        const int n = (i * 7919) % 3000;
        put("Key" + std::to_string(n), {StoreType::Int, n, 0, {}});
        if (n % 3 == 0) put("key" + std::to_string(n) + "\xe2\x98\x85", {StoreType::Float, 0, n * 0.5f, {}});
    }
    {
        ProgressStore store;
        store.SetLogger([](const std::string&) {});
        ASSERT_TRUE(store.Open(data / "progress.db").ok);
        for (const auto& [key, v] : values) {
            switch (v.type) {
                case StoreType::Int: store.SetInt(key, v.i); break;
                case StoreType::Float: store.SetFloat(key, v.f); break;
                case StoreType::Text: store.SetText(key, v.s); break;
            }
        }
        ASSERT_TRUE(store.Commit());
    }

    AppOptions options;
    options.headless = true;
    options.script = "-";
    options.contentDir = data / "content";  // no scenes: nothing but our keys in the store
    fs::create_directories(options.contentDir);
    options.dataDir = data;
    std::istringstream in("store\n");
    std::ostringstream out, err;
    ASSERT_EQ(RunScript(in, out, options, false, &err), kExitOk) << err.str();

    std::string expected = "{";
    for (const auto& [key, v] : values) expected += (expected.size() > 1 ? "," : "") + ExpectedEntry(key, v);
    expected += "}\n";
    EXPECT_EQ(out.str(), expected);

    // Sorted by the bytes of the keys, each once (read back from the answer, not from our map).
    const OrderedJson answer = OrderedJson::parse(out.str());
    ASSERT_EQ(answer.size(), values.size());
    std::string previous;
    bool first = true;
    for (const auto& [key, v] : answer.items()) {
        if (!first) {
            const int order = std::memcmp(previous.data(), key.data(), std::min(previous.size(), key.size()));
            EXPECT_TRUE(order < 0 || (order == 0 && previous.size() < key.size())) << previous << " | " << key;
        }
        previous = key;
        first = false;
    }
    fs::remove_all(data);
}

}  // namespace
}  // namespace cs
