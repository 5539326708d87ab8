// One driver command whose answer must be good: no answer (the game stopped), an error or a
// failed check is a test failure, reported with the command and the game's last words, and ends
// the test by throwing. Used by the long in-game runs, where going on after a bad step only
// buries the first fault.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "DriverPipe.h"

namespace cs::testing {

inline nlohmann::json AskChecked(DriverPipe& game, const std::string& command, bool withBehaviours = false) {
    const std::optional<std::string> answer = game.Ask(command);
    if (!answer) {
        ADD_FAILURE() << "no answer to '" << command << "'\n" << game.ErrorTail();
        throw std::runtime_error("the game stopped");
    }
    const nlohmann::json json = nlohmann::json::parse(*answer, nullptr, false);
    if (!json.is_object() || json.contains("error") || json.value("expect", "") == "failed") {
        ADD_FAILURE() << "'" << command << "': " << *answer
                      << (withBehaviours ? "\nbehaviours: " + game.Ask("behaviours").value_or("") : std::string());
        throw std::runtime_error("a command failed");
    }
    return json;
}

}  // namespace cs::testing
