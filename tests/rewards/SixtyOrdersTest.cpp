// Sixty orders from a fresh store, played in the real game through the driver, with a child who
// spends every heart: after each order, on the next order's oven screen, the unlock screen is
// opened and whatever the hearts afford is bought (an oven first, then a plate, then a customer),
// and every gift that opens is kept with a watched video (the gift screen's boxes, the gift bar's
// gift over the order check and the timed gift). The run ends with every customer, oven and plate
// unlocked, and the hearts balance is what was paid in minus what was spent.
//
// What is paid in is known apart from the balance: each order pays what the 35-order script of
// tests/scripts/serve/ says it pays (its hearts balance after each order, with nothing spent),
// orders 34 to 59 the same as order 33 (the random screens, played with order 33's commands), and
// a hearts gift pays five. Each purchase must take exactly its price and unlock exactly one new
// item, each order must add exactly its pay and its gift hearts, and the balance after the last
// order must be the sum of the pay minus the prices.
//
// Depends on the game binary (CAKESHOP_BINARY) and tests/support/DriverPipe.h. It takes a few
// seconds; under a sanitizer, about a minute.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/CheckedAsk.h"
#include "../support/DriverPipe.h"

namespace cs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kOrders = 60;
const std::vector<std::string> kCustomers = {"Mia,0", "Leo,1", "Zoe,2", "Bear,3", "Bunny,4", "Kitty,5", "Panda,6", "Dino,7"};
const std::vector<std::string> kOvens = {"Oven0", "Oven1", "Oven2", "Oven3"};
const std::vector<std::string> kPlates = {"Plate0", "Plate1", "Plate2", "Plate3", "Plate4"};
const std::string kPop = "/Cake1/Canvas/Pop_MainPanel";
const std::string kUnlock = kPop + "/OvenPlatePop";
const std::string kBarGift = "/Cake1/Canvas/MainPanel/GiftPopOnBtn";

fs::path ThirtyFiveOrders() {
    return fs::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / "serve" / "thirty_five_orders_in_the_game.txt";
}

// One order of the 35-order script: the commands from the first tap on the mould to the next
// order's scene (the greeting before it is played as it comes), and the balance the script
// expects after it with nothing spent.
struct Order {
    std::vector<std::string> commands;
    int balance = 0;
};

std::vector<Order> ScriptOrders() {
    std::vector<Order> orders;
    std::ifstream in(ThirtyFiveOrders());
    std::string line;
    bool greeting = false;
    while (std::getline(in, line)) {
        if (line.rfind("# ---- order ", 0) == 0) {
            orders.emplace_back();
            greeting = true;
            continue;
        }
        if (orders.empty() || line.empty() || line[0] == '#') continue;
        if (line == "tap OvenObj.CakeMold") greeting = false;
        if (greeting) continue;
        const std::string hearts = "expect store HeartsCollect == ";
        if (line.rfind(hearts, 0) == 0) {
            orders.back().balance = std::stoi(line.substr(hearts.size()));
            continue;
        }
        // The gift bar's gift is kept here, not declined: played as it comes.
        if (line.rfind("expect node " + kBarGift, 0) == 0 || line.rfind("tap " + kBarGift, 0) == 0) continue;
        if (line == "tap @OrderCheck_Obj.Contnue_Click") orders.back().commands.push_back("@gift");
        orders.back().commands.push_back(line);
    }
    return orders;
}

// Order 33's commands for a later order of the random screens, its own numbers in the checks.
// (The script's last order stops on the ingredient popup; order 33 goes on to the next order.)
std::vector<std::string> LaterOrder(const std::vector<std::string>& order33, int n) {
    std::vector<std::string> commands;
    for (std::string line : order33) {
        for (const auto& [from, to] : {std::pair{std::string("CakeHeart33 "), "CakeHeart" + std::to_string(n) + " "},
                                       std::pair{std::string("CakeNum == 34"), "CakeNum == " + std::to_string(n + 1)}}) {
            if (const size_t at = line.find(from); at != std::string::npos) line.replace(at, from.size(), to);
        }
        commands.push_back(line);
    }
    return commands;
}

class SixtyOrdersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cakeshop-sixty-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        game_ = std::make_unique<testing::DriverPipe>(
            std::vector<std::string>{"--headless", "--script", "-", "--scene", "Cake1", "--data-dir", (dir_ / "save").string(),
                                     "--seed", "7"},
            dir_ / "stderr.txt");
    }
    void TearDown() override {
        if (game_) game_->Finish();
        fs::remove_all(dir_);
    }

    Json Ask(const std::string& command) { return testing::AskChecked(*game_, command, true); }
    bool Shown(const std::string& ref) { return Ask("node " + ref).value("shown", false); }
    int Hearts() {
        const Json v = Ask("store HeartsCollect")["value"];
        return v.is_number() ? v.get<int>() : 0;
    }
    int Unlocked() {
        int n = 0;
        for (const auto* items : {&kCustomers, &kOvens, &kPlates})
            for (const std::string& key : *items) {
                const Json v = Ask("store \"" + key + "\"")["value"];
                n += v.is_number() && v.get<int>() == 1 ? 1 : 0;
            }
        return n;
    }
    // Waits in steps of 0.1 s, at most `seconds`, until `done` holds.
    template <class F> bool WaitFor(F done, double seconds) {
        for (int i = 0; i * 0.1 < seconds; ++i) {
            if (done()) return true;
            Ask("wait 0.1");
        }
        return done();
    }

    // Keeps an open gift: waits for its claim button, watches the video, waits for it to close.
    // Returns the hearts it paid (five for a hearts gift, else none).
    int KeepGift(const std::string& ref, const std::string& cls) {
        EXPECT_TRUE(WaitFor([&] { return Ask("field " + cls + ".state")["value"] == "offered"; }, 4.0)) << ref;
        const bool hearts = Ask("field " + cls + ".HeartBool")["value"] == true;
        Ask("tap " + ref + "/ClaimGifts/ClaimBtn");
        Ask("video watched");
        EXPECT_TRUE(WaitFor([&] { return !Shown(ref); }, 8.0)) << ref << " did not close after its claim";
        ++giftsKept_;
        return hearts ? 5 : 0;
    }

    // The greeting of an order's scene: the gift screen (a box picked), the timed gift or the
    // rate-us notice. Returns the hearts paid.
    int Greeting() {
        Ask("wait 0.5");
        int paid = 0;
        if (Shown(kPop + "/HourlyGiftPop")) {
            paid += KeepGift(kPop + "/HourlyGiftPop", "HourlyGiftPop");
        } else if (Shown(kPop + "/GiftPop")) {
            Ask("wait 1.5");  // the sheet springs in with its boxes
            Ask("tap " + kPop + "/GiftPop/Sheet/Boxes/Box" + std::to_string(giftsKept_ % 3));
            paid += KeepGift(kPop + "/GiftPop", "GiftPop");
        } else if (Shown(kPop + "/RateUsPop")) {
            EXPECT_TRUE(WaitFor([&] { return Ask("node " + kPop + "/RateUsPop/Sheet/Close").value("sx", 0.0) >= 0.99; }, 6.0));
            Ask("tap " + kPop + "/RateUsPop/Sheet/Close");
        }
        Ask("wait 1.7");
        return paid;
    }

    // The unlock screen: buys the dearest thing the hearts afford until nothing is affordable.
    // Returns what was spent.
    int Spend() {
        Ask("tap OvenObj.NewOvenBtn");
        Ask("wait 1.7");
        int spent = 0;
        for (;;) {
            const int hearts = Hearts();
            std::string button;
            int price = 0;
            for (const auto& [name, cost] : {std::pair{"OvenRandBtn", 100}, std::pair{"CakePlateRandBtn", 50},
                                             std::pair{"CustRandBtn", 25}}) {
                if (hearts >= cost && Shown(kUnlock + "/Sheet/" + name)) {
                    button = name;
                    price = cost;
                    break;
                }
            }
            if (button.empty()) break;
            const int before = Unlocked();
            Ask("tap " + kUnlock + "/Sheet/" + button);
            EXPECT_EQ(Hearts(), hearts - price) << button << " took the wrong price";
            EXPECT_TRUE(WaitFor([&] { return Ask("node " + kUnlock + "/Sheet/Close")["interactable"] == true; }, 8.0))
                << "the reveal of " << button << " did not end";
            EXPECT_EQ(Unlocked(), before + 1) << button << " did not unlock exactly one item";
            spent += price;
            ++purchases_;
        }
        Ask("tap " + kUnlock + "/Sheet/Close");
        Ask("wait 0.8");
        EXPECT_FALSE(Shown(kUnlock));
        return spent;
    }

    fs::path dir_;
    std::unique_ptr<testing::DriverPipe> game_;
    int giftsKept_ = 0;
    int purchases_ = 0;
};

TEST_F(SixtyOrdersTest, SpendingEveryHeartUnlocksEverythingAndTheBalanceIsPaidInMinusSpent) {
    const std::vector<Order> script = ScriptOrders();
    ASSERT_EQ(script.size(), 35u) << ThirtyFiveOrders();
    ASSERT_TRUE(game_->Started());
    const int randomScreenPay = script[33].balance - script[32].balance;
    ASSERT_EQ(script[34].balance - script[33].balance, randomScreenPay);
    ASSERT_GT(randomScreenPay, 0);

    int paidIn = 0;
    int spent = 0;
    try {
        for (int n = 0; n < kOrders; ++n) {
            SCOPED_TRACE("order " + std::to_string(n));
            int gifts = 0;
            if (n > 0) {
                const int greeted = Hearts();
                gifts = Greeting();
                EXPECT_EQ(Hearts(), greeted + gifts) << "the greeting's gift";
            } else {
                Ask("wait 2.2");
            }
            if (n > 0) spent += Spend();
            const int before = Hearts();
            const std::vector<std::string> commands =
                n < 34 ? script[static_cast<size_t>(n)].commands : LaterOrder(script[33].commands, n);
            const int pay = n == 0 ? script[0].balance
                                   : n < 34 ? script[static_cast<size_t>(n)].balance - script[static_cast<size_t>(n) - 1].balance
                                            : randomScreenPay;
            int barGift = 0;
            for (const std::string& command : commands) {
                if (command == "@gift") {
                    if (Shown(kBarGift)) barGift = KeepGift(kBarGift, "GiftPopOnBtn");
                    continue;
                }
                Ask(command);
            }
            EXPECT_EQ(Hearts(), before + pay + barGift) << "the order's pay";
            paidIn += pay + gifts + barGift;
        }
    } catch (const std::runtime_error&) {
        return;  // already reported
    }
    EXPECT_EQ(Unlocked(), static_cast<int>(kCustomers.size() + kOvens.size() + kPlates.size()));
    EXPECT_EQ(Hearts(), paidIn - spent);
    EXPECT_GT(purchases_, 0);
    EXPECT_GT(giftsKept_, 0);
    RecordProperty("paid_in", paidIn);
    RecordProperty("spent", spent);
    RecordProperty("purchases", purchases_);
    RecordProperty("gifts_kept", giftsKept_);
    std::cout << "sixty orders: paid in " << paidIn << ", spent " << spent << " on " << purchases_ << " purchases, "
              << giftsKept_ << " gifts kept, balance " << Hearts() << "\n";
}

}  // namespace
}  // namespace cs
