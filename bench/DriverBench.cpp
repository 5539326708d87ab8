// Driver benchmarks: the `store` query (every key, sorted, as one JSON line) on stores of 1,000
// to 40,000 keys, built and printed. Bug reports attach whole stores, and QA scripts ask for the
// store after every order, so the query must stay linear in the number of keys.
//   ./build/cakeshop_bench --benchmark_filter=Store
// Target: 40,000 keys well under 0.1 s, and time per key flat across the sizes (the reported
// complexity is O(N)). Before it was linear, 40,000 keys took 1.7 to 4 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/driver/Driver.h"
#include "platform/store/ProgressStore.h"

namespace cs {
namespace {

// A data folder whose store holds `keys` keys of all three types, and an empty content folder.
std::filesystem::path StoreOf(int keys) {
    const auto dir = std::filesystem::temp_directory_path() / ("cakeshop-bench-store-" + std::to_string(keys));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "content");
    ProgressStore store;
    store.SetLogger([](const std::string&) {});
    store.Open(dir / "progress.db");
    for (int i = 0; i < keys; ++i) {
        const std::string key = "Key" + std::to_string((i * 7919) % keys) + (i % 4 == 0 ? " \"q\"" : "");
        switch (i % 3) {
            case 0: store.SetInt(key, i); break;
            case 1: store.SetFloat(key, static_cast<float>(i) * 0.25f); break;
            default: store.SetText(key, "text " + std::to_string(i)); break;
        }
    }
    store.Commit();
    return dir;
}

void BM_StoreQuery(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    const std::filesystem::path dir = StoreOf(keys);
    AppOptions options;
    options.headless = true;
    options.script = "-";
    options.contentDir = dir / "content";
    options.dataDir = dir;
    ScriptSession session(options);
    std::string problem;
    if (!session.Start(problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const CommandResult result = session.Execute("store");
        const std::string line = result.answer.dump();
        bytes = line.size();
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(keys);
}
BENCHMARK(BM_StoreQuery)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace cs
