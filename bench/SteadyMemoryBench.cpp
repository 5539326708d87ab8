// Memory over a long session, and the promotion's hostile pictures, in the game scene ("Cake1").
//
// BM_BurntCakesInARow: a child who burns cake after cake: the oven, the fire button held for 30 s,
// released, the retry; 200 times through the headless driver (its commands, no queries between
// them: the worst case for what is kept unread). Reported: resident memory after the first 20
// cakes and after the last, and their difference (target: under 2 MiB).
// BM_OrdersInARow: whole orders (baked, decorated, eaten, checked, next order), order 33 of the
// 35-order script played again and again on the random screens; resident memory after 20, 200
// and all of them (2,000 by default).
// BM_PromoBombsThreeOrders: the promotion's addresses on a server of our own on 127.0.0.1 serve a
// PNG zlib bomb (2 MB inflating to about 2 GB), a progressive JPEG of 170,000 scans and two good
// 700 x 700 JPEGs; the game scene loads three times in a row, and each time the settings panel
// (the rotating panel, for two of its turns) and the promotion window are opened. Reported: the process's peak resident
// memory (target: under 150 MB), the longest frame of our own work, with no drawing (target:
// none over 50 ms), and frames over 16.7 and 50 ms.
//   ./build/cakeshop_bench --benchmark_filter=BurntCakesInARow
//   ./build/cakeshop_bench --benchmark_filter=OrdersInARow
//   ./build/cakeshop_bench --benchmark_filter=PromoBombsThreeOrders
// Run each alone: the peak resident memory is the process's.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/driver/Driver.h"
#include "platform/engine/Engine.h"
#include "platform/render/Capture.h"
#include "platform/render/PictureDecoder.h"
#include "platform/services/MemoryInfo.h"
#include "promo/SelfCrossPromotionHandler.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LoopbackHttpServer.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The heap in use (what malloc handed out and was not freed), apart from what it keeps.
double HeapInUseMiB() { return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0); }

double PeakResidentMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

fs::path FreshDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("cakeshop-bench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

AppOptions GameOptions(const fs::path& data) {
    AppOptions o;
    o.headless = true;
    o.script = "-";
    o.contentDir = CAKESHOP_SOURCE_CONTENT;
    o.dataDir = data;
    o.firstScene = "Cake1";
    o.seed = 7;
    return o;
}

// Runs the commands; false (with the run skipped) on a script error.
bool Play(benchmark::State& state, ScriptSession& session, const std::vector<std::string>& commands) {
    for (const std::string& line : commands) {
        const CommandResult r = session.Execute(line);
        if (r.kind == CommandResult::Kind::Error) {
            state.SkipWithError(("'" + line + "': " + r.message).c_str());
            return false;
        }
    }
    return true;
}

void BM_BurntCakesInARow(benchmark::State& state) {
    const int cakes = static_cast<int>(state.range(0));
    const std::vector<std::string> setup = {"set OnlyOneTime int 5", "set GiftPref int 1", "set CakeNum int 5", "set CustPref int 0",
                                            "set _FirstTime int 1", "load Cake1", "wait 0.1"};
    const std::vector<std::string> cake = {"wait 2.2", "tap OvenObj.CakeMold", "wait 1.6", "press OvenObj.FireBtn", "wait 30",
                                           "release", "wait 2.5", "tap OvenObj.TryAgainBtn", "wait 0.1"};
    for (auto _ : state) {
        const fs::path data = FreshDir("burnt");
        ScriptSession session(GameOptions(data));
        std::string problem;
        if (!session.Start(problem)) {
            state.SkipWithError(problem.c_str());
            return;
        }
        if (!Play(state, session, setup)) return;
        double after20 = 0.0;
        for (int i = 0; i < cakes; ++i) {
            if (!Play(state, session, cake)) return;
            if (i + 1 == 20) after20 = ResidentMiB();
        }
        const double atEnd = ResidentMiB();
        state.counters["rss_after_20_MiB"] = after20;
        state.counters["rss_at_end_MiB"] = atEnd;
        state.counters["growth_MiB"] = atEnd - after20;
        state.counters["vibrations"] = static_cast<double>(session.RecordedServices().Recorded(Channel::Vibrations));
        state.counters["vibrations_kept"] = static_cast<double>(session.RecordedServices().All(Channel::Vibrations).size());
        state.counters["logs"] = static_cast<double>(session.RecordedServices().Recorded(Channel::Logs));
        state.counters["sounds"] = static_cast<double>(session.RecordedServices().Recorded(Channel::Sounds));
        state.counters["events"] = static_cast<double>(session.RecordedServices().Recorded(Channel::Events));
        state.counters["burnt"] = session.AnyContains(Channel::Events, "Oven Scene Fail") ? 1 : 0;
        fs::remove_all(data);
    }
}
BENCHMARK(BM_BurntCakesInARow)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

// Order 33 of the 35-order script: its commands from the mould to the next order, checks left out.
std::vector<std::string> OrderThirtyThree() {
    std::ifstream in(fs::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / "serve" / "thirty_five_orders_in_the_game.txt");
    std::vector<std::string> commands;
    bool inOrder = false, started = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ---- order ", 0) == 0) {
            if (inOrder) break;
            inOrder = line.rfind("# ---- order 33:", 0) == 0;
            continue;
        }
        if (!inOrder || line.empty() || line[0] == '#' || line.rfind("expect ", 0) == 0) continue;
        if (line == "tap OvenObj.CakeMold") started = true;
        if (started) commands.push_back(line);
    }
    return commands;
}

void BM_OrdersInARow(benchmark::State& state) {
    const int orders = static_cast<int>(state.range(0));
    const std::vector<std::string> order = OrderThirtyThree();
    if (order.empty()) {
        state.SkipWithError("order 33 of the 35-order script was not found");
        return;
    }
    // No greeting opens at the order's start (a gift or the rate-us notice), so every order starts
    // on the oven as order 33 does.
    const std::vector<std::string> greetingsOff = {"set GiftPref int 1", "set oneTime int 1", "set OnlyOneTime int 5",
                                                   "set _FirstTime int 1"};
    for (auto _ : state) {
        const fs::path data = FreshDir("orders");
        ScriptSession session(GameOptions(data));
        std::string problem;
        if (!session.Start(problem)) {
            state.SkipWithError(problem.c_str());
            return;
        }
        std::vector<std::string> first = greetingsOff;
        first.insert(first.end(), {"set CakeNum int 33", "set IngreToUnlock int 20", "load Cake1", "wait 2.2"});
        if (!Play(state, session, first)) return;
        double after20 = 0.0, after200 = 0.0, heap20 = 0.0, atHalf = 0.0, heapHalf = 0.0;
        int paid = 0;      // orders that were eaten and paid their hearts
        int replayed = 0;  // orders that met a screen order 33's commands do not fit: played again from the oven
        for (int i = 0; i < orders; ++i) {
            const int hearts = session.GetEngine().Store().GetInt("HeartsCollect");
            for (const std::string& line : order) {
                if (session.Execute(line).kind == CommandResult::Kind::Error) {
                    ++replayed;
                    break;
                }
            }
            paid += session.GetEngine().Store().GetInt("HeartsCollect") > hearts;
            std::vector<std::string> next = greetingsOff;
            next.insert(next.end(), {"load Cake1", "wait 2.2"});
            if (!Play(state, session, next)) return;
            if (i + 1 == 20) {
                after20 = ResidentMiB();
                heap20 = HeapInUseMiB();
            }
            if (i + 1 == 200) after200 = ResidentMiB();
            if (i + 1 == orders / 2) {
                atHalf = ResidentMiB();
                heapHalf = HeapInUseMiB();
            }
        }
        const double atEnd = ResidentMiB();
        state.counters["rss_after_20_MiB"] = after20;
        state.counters["rss_after_200_MiB"] = after200;
        state.counters["rss_at_end_MiB"] = atEnd;
        state.counters["growth_after_20_MiB"] = atEnd - after20;
        state.counters["heap_growth_after_20_MiB"] = HeapInUseMiB() - heap20;
        // The channels fill to their bound over the first thousand orders or so (the events and
        // advert calls come a few an order); the second half shows what stays.
        state.counters["growth_second_half_MiB"] = atEnd - atHalf;
        state.counters["heap_growth_second_half_MiB"] = HeapInUseMiB() - heapHalf;
        state.counters["orders_cut_short"] = replayed;
        state.counters["orders_paid"] = paid;
        if (getenv("CAKESHOP_BENCH_CHANNELS"))
            for (int c = 0; c < static_cast<int>(Channel::Count); ++c) {
                const Services& sv = session.RecordedServices();
                std::fprintf(stderr, "%s: recorded %llu, kept %zu, distinct %zu\n", ChannelName(static_cast<Channel>(c)),
                             static_cast<unsigned long long>(sv.Recorded(static_cast<Channel>(c))), sv.All(static_cast<Channel>(c)).size(),
                             sv.DistinctTexts(static_cast<Channel>(c)));
            }
        fs::remove_all(data);
    }
}
BENCHMARK(BM_OrdersInARow)->Arg(40)->Arg(400)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

// A good picture of 700 x 700 that looks like a photograph (its noise keeps the JPEG large).
std::string GoodJpeg() {
    RgbaImage img;
    img.width = img.height = 700;
    img.pixels.resize(700u * 700u * 4u);
    uint32_t seed = 12345;
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        img.pixels[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>((i / 2800) % 256 / 2 + (seed >> 25));
    }
    std::vector<uint8_t> bytes;
    EncodeImage(img, ImageFormat::Jpeg, bytes, 95);
    return {bytes.begin(), bytes.end()};
}

void BM_PromoBombsThreeOrders(benchmark::State& state) {
    testing::LoopbackHttpServer server;
    server.Route("/bomb.png", {200, testing::ZlibBombPng(2000u << 20), "image/png"});
    server.Route("/scans.jpg", {200, testing::ScanBombJpeg(170000), "image/jpeg"});
    server.Route("/good.jpg", {200, GoodJpeg(), "image/jpeg"});
    server.Route("/good2.jpg", {200, GoodJpeg(), "image/jpeg"});
    std::string apps;
    const char* pictures[] = {"/bomb.png", "/scans.jpg", "/good.jpg", "/good2.jpg"};
    for (int i = 0; i < 4; ++i)
        apps += std::string(i ? "," : "") + R"({"AppTitle": "Game )" + std::to_string(i) + R"(", "IconUrl": ")" + server.Url(pictures[i]) +
                R"(", "Id": "com.other.game)" + std::to_string(i) + "\"}";
    const std::string descriptor = "{\"Version\": 1, \"AppsList-Android\": [" + apps + "]}";
    server.Route("/gif.json", {200, descriptor});
    server.Route("/promo.json", {200, descriptor});
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const fs::path data = FreshDir("promo");
        EngineConfig config;
        config.contentDir = CAKESHOP_SOURCE_CONTENT;
        config.dataDir = data;
        config.seed = 7;
        config.headless = false;  // as the window: a decode is delivered when it is ready, never waited for
        config.http = std::make_shared<CurlHttpClient>();
        config.remote = std::make_shared<RemoteSettings>();
        config.remote->Deliver("showAds", "true");
        config.memory = std::make_shared<ManualMemoryInfo>();
        Engine engine(config);
        engine.PackagerConfig().Set("gifAdsUrl", server.Url("/gif.json"));
        engine.PackagerConfig().Set("crossPromoUrl", server.Url("/promo.json"));
        engine.PackagerConfig().Set("packageId", "com.cakeshop.game");
        engine.Store().SetInt("_FirstTime", 1);
        engine.Store().SetInt("OnlyOneTime", 5);
        engine.Store().SetInt("GiftPref", 1);
        double longest = 0.0, total = 0.0;
        int over16 = 0, over50 = 0, frames = 0;
        int shown = 0;  // orders whose rotating panel showed the good picture
        auto frame = [&] {
            const auto t0 = Clock::now();
            engine.Frame({}, 1.0f / 60.0f);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            longest = std::max(longest, ms);
            total += ms;
            over16 += ms > 16.7;
            over50 += ms > 50.0;
            ++frames;
            // Time for the display, as the window waits for it (shortened).
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        // The loading screen fetches the lists and their pictures, as on the way into the game.
        if (!engine.LoadScene("Loading")) {
            state.SkipWithError(engine.lastLoadError.c_str());
            return;
        }
        for (int i = 0; i < 180; ++i) frame();
        for (int order = 0; order < 3; ++order) {
            if (!engine.LoadScene("Cake1")) {
                state.SkipWithError(engine.lastLoadError.c_str());
                return;
            }
            for (int i = 0; i < 180; ++i) frame();  // the descriptor checked again, the pictures decoded
            Node* settings = engine.ActiveScene()->FindPath("Canvas/Pop_MainPanel/SettingsPop");
            Node* backdrop = engine.ActiveScene()->FindPath("Canvas/Pop_MainPanel");
            if (!settings || !backdrop) {
                state.SkipWithError("the game scene has no settings panel");
                return;
            }
            backdrop->SetActive(true);
            settings->SetActive(true);  // the rotating panel shows its first picture, and a second 30 s later
            const Node* picture = engine.ActiveScene()->FindPath("Canvas/Pop_MainPanel/SettingsPop/Sheet/Promo/Picture");
            bool showed = false;
            for (int i = 0; i < 31 * 60; ++i) {
                frame();
                const Image* image = picture && picture->ActiveInHierarchy() ? picture->Get<Image>() : nullptr;
                showed = showed || (image && image->sprite && image->sprite.asset->rgbaWidth == 700);
                if (i == 60 && ShowCrossPromotion_ZK::instance) ShowCrossPromotion_ZK::instance->ShowCrossPromo();  // the promotion window
            }
            shown += showed;
        }
        state.counters["peak_rss_MiB"] = PeakResidentMiB();
        state.counters["longest_frame_ms"] = longest;
        state.counters["mean_frame_ms"] = total / std::max(frames, 1);
        state.counters["frames_over_16_7"] = over16;
        state.counters["frames_over_50"] = over50;
        state.counters["orders_showing_the_good_picture"] = shown;
        state.counters["refusals_logged"] = static_cast<double>(engine.GetServices().AnyContains(Channel::Logs, "inflates past") +
                                                                engine.GetServices().AnyContains(Channel::Logs, "more than 100 scans"));
        state.counters["decodes"] = static_cast<double>(engine.Facility<PictureDecoder>().Requested());
        const std::vector<std::string> asked = server.Requests();
        state.counters["bomb_asked"] = static_cast<double>(std::count(asked.begin(), asked.end(), "/bomb.png"));
        fs::remove_all(data);
    }
}
BENCHMARK(BM_PromoBombsThreeOrders)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace cs
