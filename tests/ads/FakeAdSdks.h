// Scripted advert SDKs for the facade tests: every call is written to a journal, nothing answers
// by itself, and a test plays the SDK's side by calling the stored handlers, as the real SDK would
// between frames. Advert objects report their own destruction so a test can tell a retired advert
// from a live one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdNetworkSdk.h"
#include "platform/ads/MediationSdk.h"

namespace cs::testing {

// Stands in for the two advert networks in facade tests, with FakeMediation addressing adverts by
// unit id and FakeNetwork handing out advert objects. Code under test calls these classes through
// the SDK interfaces; they record the call and keep its handler, and the test later runs that
// handler to move the flow on. Each object of the second network shares a FakeAdState with the
// `made` list, so its record outlives it. Handlers have to be registered before a test can fire
// them, and readiness changes only when the test sets it or, on the mediation side, when a show
// uses it up.
struct Journal {
    std::vector<std::string> calls;
    void Add(std::string call) { calls.push_back(std::move(call)); }
    // Matches whole entries, unit id included: after "show inter a" twice and "show inter b" once,
    // Count("show inter a") is 2 and Count("show inter") is 0.
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }
};

class FakeMediation final : public ads::MediationSdk {
public:
    Journal journal;
    // Empty until Initialize runs; calling an empty std::function throws std::bad_function_call.
    std::function<void()> onInitialized;
    ads::MediationFullscreenListener inter, rewarded;
    ads::MediationBannerListener banner;
    // Keyed by unit id alone, so interstitials and rewarded videos share it and need different ids
    // to be ready independently. Asking about an unknown unit inserts it as not ready.
    std::map<std::string, bool> ready;
    bool consent = true;
    std::string key;

    void SetHasUserConsent(bool c) override { consent = c; journal.Add(c ? "consent true" : "consent false"); }
    void SetSdkKey(const std::string& k) override { key = k; journal.Add("key " + k); }
    void Initialize(std::function<void()> done) override { onInitialized = std::move(done); journal.Add("initialize"); }
    // Stays false even after the test has run onInitialized, so start-up can be followed only
    // through the callback.
    bool IsInitialized() const override { return false; }
    void SetInterstitialListener(ads::MediationFullscreenListener l) override { inter = std::move(l); }
    void LoadInterstitial(const std::string& unit) override { journal.Add("load inter " + unit); }
    bool IsInterstitialReady(const std::string& unit) override { return ready[unit]; }
    // The show uses up the advert: the test must set ready[unit] again before another one counts
    // as loaded.
    void ShowInterstitial(const std::string& unit) override { journal.Add("show inter " + unit); ready[unit] = false; }
    void SetRewardedListener(ads::MediationFullscreenListener l) override { rewarded = std::move(l); }
    void LoadRewarded(const std::string& unit) override { journal.Add("load rewarded " + unit); }
    bool IsRewardedReady(const std::string& unit) override { return ready[unit]; }
    void ShowRewarded(const std::string& unit) override { journal.Add("show rewarded " + unit); ready[unit] = false; }
    void SetBannerListener(ads::MediationBannerListener l) override { banner = std::move(l); }
    void CreateBanner(const std::string& unit, ads::AdPosition) override { journal.Add("create banner " + unit); }
    void SetBannerBackgroundColor(const std::string&, Color) override {}
    void ShowBanner(const std::string& unit) override { journal.Add("show banner " + unit); }
    void HideBanner(const std::string& unit) override { journal.Add("hide banner " + unit); }
    void DestroyBanner(const std::string& unit) override { journal.Add("destroy banner " + unit); }
};

// What one advert object of the second network was asked, and whether it still lives.
struct FakeAdState {
    std::string kind, unit;
    ads::BannerSize size = ads::BannerSize::Standard;
    ads::AdPosition position = ads::AdPosition::Top;
    std::vector<ads::AdRequest> loads;
    int shows = 0, hides = 0;
    // `destroyed` records a Destroy() call and `deleted` the C++ destructor, so a test can tell an
    // advert that was released without Destroy() first. `loaded` is the test's to set: Load() only
    // stores the request, and Show() leaves the flag as it is.
    bool destroyed = false, deleted = false, loaded = false;
};


class FakeBanner final : public ads::BannerView {
public:
    explicit FakeBanner(std::shared_ptr<FakeAdState> s) : state(std::move(s)) {}
    // Writing here is valid because the state is held by shared_ptr and outlives the object.
    ~FakeBanner() override { state->deleted = true; }
    std::shared_ptr<FakeAdState> state;
    void Load(const ads::AdRequest& r) override { state->loads.push_back(r); }
    void Show() override { ++state->shows; }
    void Hide() override { ++state->hides; }
    void Destroy() override { state->destroyed = true; }
    const std::string& UnitId() const override { return state->unit; }
};

// An interstitial or a rewarded video: the same calls, recorded alike.
template <class Ad>
class FakeFullScreenAd final : public Ad {
public:
    explicit FakeFullScreenAd(std::shared_ptr<FakeAdState> s) : state(std::move(s)) {}
    ~FakeFullScreenAd() override { state->deleted = true; }
    std::shared_ptr<FakeAdState> state;
    void Load(const ads::AdRequest& r) override { state->loads.push_back(r); }
    bool IsLoaded() const override { return state->loaded; }
    void Show() override { ++state->shows; }
    void Destroy() override { state->destroyed = true; }
    const std::string& UnitId() const override { return state->unit; }
};
using FakeInterstitial = FakeFullScreenAd<ads::InterstitialAd>;
using FakeRewarded = FakeFullScreenAd<ads::RewardedAd>;

class FakeAppOpen final : public ads::AppOpenAd {
public:
    explicit FakeAppOpen(std::shared_ptr<FakeAdState> s) : state(std::move(s)) {}
    ~FakeAppOpen() override { state->deleted = true; }
    std::shared_ptr<FakeAdState> state;
    void Show() override { ++state->shows; }
    void Destroy() override { state->destroyed = true; }
    const std::string& UnitId() const override { return state->unit; }
};

class FakeNetwork final : public ads::AdNetworkSdk {
public:
    Journal journal;
    std::function<void()> onInitialized;
    ads::RequestConfiguration configuration;
    // States of all adverts in creation order, still readable after the advert objects are gone.
    std::vector<std::shared_ptr<FakeAdState>> made;
    // Borrowed pointers, as in the two lists below: the caller owns the objects through the
    // returned unique_ptr, and entries are not removed when one dies. Use them only while that
    // owner lives; afterwards read the state in `made`.
    std::vector<FakeBanner*> banners;
    std::vector<FakeInterstitial*> interstitials;
    std::vector<FakeRewarded*> rewardeds;
    struct AppOpenLoad {
        std::string unit;
        AppOpenLoaded done;
        ads::AdRequest request;
    };
    std::vector<AppOpenLoad> appOpenLoads;

    void Initialize(std::function<void()> done) override { onInitialized = std::move(done); journal.Add("initialize"); }
    bool IsInitialized() const override { return false; }
    void SetRequestConfiguration(const ads::RequestConfiguration& c) override { configuration = c; }
    ads::RequestConfiguration GetRequestConfiguration() const override { return configuration; }
    std::unique_ptr<ads::BannerView> CreateBannerView(const std::string& unit, ads::BannerSize size, ads::AdPosition position) override {
        auto s = Make("banner", unit);
        // The size decides whether LastBanner and BannerCount treat this view as a strip or a big
        // banner; the journal entry does not carry it.
        s->size = size;
        s->position = position;
        auto b = std::make_unique<FakeBanner>(s);
        banners.push_back(b.get());
        return b;
    }
    std::unique_ptr<ads::InterstitialAd> CreateInterstitial(const std::string& unit) override {
        auto i = std::make_unique<FakeInterstitial>(Make("interstitial", unit));
        interstitials.push_back(i.get());
        return i;
    }
    std::unique_ptr<ads::RewardedAd> CreateRewarded(const std::string& unit) override {
        auto r = std::make_unique<FakeRewarded>(Make("rewarded", unit));
        rewardeds.push_back(r.get());
        return r;
    }
    void LoadAppOpen(const std::string& unit, ads::ScreenOrientation, const ads::AdRequest& request, AppOpenLoaded done) override {
        journal.Add("load appopen " + unit);
        // No advert exists yet: "create appopen" is journalled only once FillAppOpen answers. The
        // orientation is not kept.
        appOpenLoads.push_back({unit, std::move(done), request});
    }
    // The latest banner view of a kind: the strip (standard sizes) or the big banner.
    FakeBanner* LastBanner(bool big = false) const {
        // Searches from the newest back: with views made as Standard, MediumRectangle, Standard,
        // the default finds the third and `big` the second.
        for (auto it = banners.rbegin(); it != banners.rend(); ++it)
            if (((*it)->state->size == ads::BannerSize::MediumRectangle) == big) return *it;
        return nullptr;
    }
    int BannerCount(bool big = false) const {
        int n = 0;
        // The comparison adds 1 for a view of the wanted kind and 0 otherwise.
        for (FakeBanner* b : banners) n += (b->state->size == ads::BannerSize::MediumRectangle) == big;
        return n;
    }
    // Answers the last app-open load with an advert; returns its state.
    std::shared_ptr<FakeAdState> FillAppOpen(FakeAppOpen** out = nullptr) {
        // Needs at least one earlier LoadAppOpen, since back() on an empty vector is undefined.
        // The load stays in the list, so a second call answers the same one with a new advert.
        auto s = Make("appopen", appOpenLoads.back().unit);
        auto ad = std::make_unique<FakeAppOpen>(s);
        // Taken before the move below, which leaves `ad` empty. The pointer is good only as long
        // as the handler's side keeps the advert, while the returned state stays valid either way.
        if (out) *out = ad.get();
        appOpenLoads.back().done(std::move(ad), "");
        return s;
    }

private:
    std::shared_ptr<FakeAdState> Make(const std::string& kind, const std::string& unit) {
        auto s = std::make_shared<FakeAdState>();
        s->kind = kind;
        s->unit = unit;
        made.push_back(s);
        journal.Add("create " + kind + " " + unit);
        return s;
    }
};

}  // namespace cs::testing
