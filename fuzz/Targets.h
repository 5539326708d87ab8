// What our fuzzers feed: each target takes any bytes and passes them through the same entry point
// the game uses for that kind of outside input (a scene file, a template file, a driver session,
// the progress database). A target returns normally for every input; a fault is a crash, a
// sanitizer report, or a broken promise that the target checks itself (a load that fails on an
// exception instead of a message, two ways of loading a file that disagree, progress that a
// healthy store does not give back), reported through the failure hook.
//
// The libFuzzer binaries (fuzz/Fuzzer.cpp, built by scripts/fuzz.sh) call one target each; the
// normal tests replay every file of tests/fuzz/<target>/ through the same functions, so a crash a
// fuzzer once found stays fixed. Limits: a target writes only below its own scratch folder (under
// $CAKESHOP_FUZZ_TMP, /dev/shm or the temporary folder), and bounds the cost of one input (the
// driver target drops screenshots and long waits) so that a run explores instead of waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cs::fuzz {

using TargetFunction = void (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name;  // also the folder of its corpus under tests/fuzz/
    TargetFunction run;
};

// A scene file (content/scenes/NAME.json) built by the real builder, whole and step by step.
void SceneFile(const uint8_t* data, size_t size);
// A template file (content/templates/NAME.json) instantiated and referenced by a fixed scene.
void TemplateFile(const uint8_t* data, size_t size);
// A driver script played as an interactive session on the test fixtures; a first line
// "# scene: NAME" picks the first scene.
void DriverSession(const uint8_t* data, size_t size);
// A progress database file opened (and salvaged when damaged) by ProgressStore::Open.
void StoreFile(const uint8_t* data, size_t size);

const std::vector<Target>& Targets();
const Target* FindTarget(std::string_view name);

// Where a broken promise goes. The default prints it and aborts (what a fuzzer needs); tests set
// one that fails the test instead.
void SetFailureHandler(std::function<void(const std::string&)> handler);

}  // namespace cs::fuzz
