// The administrator's /etc/cakeshop/config.json, played through the real binary: with it saying
// adverts off, a whole order from the privacy notice to the next one in Cake1 fills and shows no
// advert, and the grown-up panel shows the switch greyed (the script's own checks). The same
// start without the file does fill adverts, so the first run is not quiet for another reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/platform/EngineTestSupport.h"
#include "tests/support/RunBinary.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

fs::path OrderScript() { return fs::path(CAKESHOP_TEST_FIXTURES) / "scripts" / "etc_adverts_off_order.txt"; }

testing::BinaryRun Play(const fs::path& dir, const std::string& script, const fs::path& systemConfig) {
    fs::remove_all(dir / "data");
    return testing::RunCakeshop({"--headless", "--script", "-", "--scene", "SampleScene", "--data-dir", (dir / "data").string(),
                                 "--system-config", systemConfig.string()},
                                dir, script);
}

TEST(AdministratorSwitchesTest, AdvertsOffInEtcShowNoAdvertThroughAWholeOrder) {
    const fs::path dir = testing::MakeTempDir("etc-adverts-off");
    const std::string script = testing::ReadText(OrderScript());
    ASSERT_FALSE(script.empty());
    testing::WriteFile(dir / "etc" / "config.json", R"({"_comment": "for the family", "adverts": "off"})");

    const testing::BinaryRun off = Play(dir, script, dir / "etc" / "config.json");
    EXPECT_EQ(off.status, 0) << off.out << off.err;
    EXPECT_EQ(off.out.find(R"("event":"loaded")"), std::string::npos) << off.out;
    EXPECT_EQ(off.out.find(R"("event":"show")"), std::string::npos) << off.out;
    EXPECT_NE(off.out.find(R"("text":"second banner load house-banner")"), std::string::npos) << "the banner was asked for";

    // The same start with no administrator's file: adverts fill (the checks of the locked panel and
    // the tap on the switch are left out; the tap would turn adverts off).
    std::istringstream lines(script);
    std::string control, line;
    while (std::getline(lines, line)) {
        if (line.rfind("tap OvenObj.CakeMold", 0) == 0) break;
        if (line.rfind("expect", 0) == 0 || line.rfind("tap SettingsObj.AdvertsBtnImg", 0) == 0) continue;
        control += line + "\n";
    }
    const testing::BinaryRun on = Play(dir, control + "ads\n", dir / "etc" / "missing.json");
    EXPECT_EQ(on.status, 0) << on.out << on.err;
    EXPECT_NE(on.out.find(R"("event":"loaded")"), std::string::npos) << on.out;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace cs
