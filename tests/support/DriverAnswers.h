// A checked question to the game over a DriverPipe: the answer line as JSON, and a test failure
// that names the command when the game gave no answer, an error or a failed expectation. The
// answer is an object either way, so a test reads on from it without checking again.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "DriverPipe.h"

namespace cs::testing {

// `ok`, when given, is set to whether the answer was a good one.
inline nlohmann::json AskChecked(DriverPipe& pipe, const std::string& command, bool* ok = nullptr) {
    const std::optional<std::string> answer = pipe.Ask(command);
    if (!answer) ADD_FAILURE() << command << ": no answer\n" << pipe.ErrorTail();
    const nlohmann::json json = answer ? nlohmann::json::parse(*answer, nullptr, false) : nlohmann::json();
    const bool good = answer && json.is_object() && !json.contains("error") && json.value("expect", "") != "failed";
    if (answer) EXPECT_TRUE(good) << command << ": " << *answer;
    if (ok) *ok = good;
    return json.is_object() ? json : nlohmann::json::object();
}

}  // namespace cs::testing
