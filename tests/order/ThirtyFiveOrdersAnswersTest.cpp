// The 35 orders in a row of tests/scripts/serve/ played again with every check turned into its
// question: the answers (whole node answers, store values, fields) are kept byte for byte, so a
// change that was meant to move code and nothing else shows here first, down to an alpha at a
// given frame. Set CAKESHOP_UPDATE_GOLDEN=1 to rewrite the file after a deliberate change.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// `expect node REF PROP OP VALUE` asks `node REF`; `expect store KEY OP VALUE` asks `store KEY`;
// checks on the recorded channels (`logs contains ...`) stay checks, as their answer is the whole
// channel.
std::string AsQuestion(const std::string& line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 7, "expect ") != 0) return line;
    const std::string body = line.substr(start + 7);
    for (const char* channel : {"logs ", "sounds ", "vibrations ", "toasts ", "events ", "ads ", "opened "})
        if (body.rfind(channel, 0) == 0) return line;
    std::string question = body;
    for (const char* op : {" == ", " != ", " <= ", " >= ", " ~= ", " < ", " > ", " contains ", " matches "}) {
        const size_t at = body.find(op);
        if (at != std::string::npos && at < question.size()) question = body.substr(0, at);
    }
    std::istringstream words(question);
    std::string verb, ref;
    words >> verb >> ref;
    if (verb == "node" || verb == "drawn") return verb + " " + ref;
    return question;
}

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(ThirtyFiveOrders, AnswerAsRecorded) {
    const fs::path fixtures(CAKESHOP_TEST_FIXTURES);
    const fs::path source = fixtures.parent_path() / "scripts" / "serve" / "thirty_five_orders_in_the_game.txt";
    const fs::path golden = fixtures / "scripts" / "thirty_five_orders.answers";
    const fs::path work = fs::temp_directory_path() / ("cakeshop-35-answers-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);

    std::ifstream in(source);
    ASSERT_TRUE(in) << "missing " << source;
    std::ofstream questions(work / "questions.txt");
    long asked = 0;
    for (std::string line; std::getline(in, line);) {
        const std::string question = AsQuestion(line);
        if (question != line) ++asked;
        questions << question << '\n';
    }
    questions.close();

    const std::string command = std::string(CAKESHOP_BINARY) + " --headless --script '" + (work / "questions.txt").string() +
                                "' --data-dir '" + work.string() + "' --scene Cake1 --seed 1 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string answers;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) answers.append(buf.data(), n);
    const int status = pclose(pipe);
    fs::remove_all(work);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << answers.substr(answers.size() > 2000 ? answers.size() - 2000 : 0);
    ASSERT_GT(asked, 300);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), asked) << "one answer a question";

    if (const char* update = std::getenv("CAKESHOP_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << answers;
        GTEST_SKIP() << "rewrote " << golden;
    }
    const std::string expected = Slurp(golden);
    ASSERT_FALSE(expected.empty()) << "missing " << golden;
    if (answers == expected) return;
    // Name the first answer that changed rather than printing both files.
    std::istringstream now(answers), then(expected);
    std::string a, b;
    for (int n = 1; std::getline(then, b); ++n) {
        if (!std::getline(now, a) || a != b) FAIL() << "answer " << n << " changed\nrecorded: " << b << "\nnow:      " << a;
    }
    FAIL() << "more answers than recorded";
}
