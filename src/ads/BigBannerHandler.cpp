// The big banner; see BigBannerHandler.h.
#include "ads/BigBannerHandler.h"

#include "ads/AdGuard.h"
#include "ads/AdSdkAccess.h"
#include "ads/AssignAdIds_ZK.h"
#include "ads/IntitializeQuarnAds_ZK.h"
#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"

namespace cs {

// Keeps one medium-rectangle banner and its stored visibility, and lets screens switch it through
// BigBannerActivator. InitilizeBigBanner starts a loop that requests until the static `bannerView`
// exists; moving the banner or replacing a failed one destroys the view and builds another.
// Replaced views wait in `retired_` until the next Update, because a request can come from inside
// a view's own callback.
void BigBannerHandler::Describe(FieldSet<BigBannerHandler>& f) {
    f.Bind("HideOnStart", &BigBannerHandler::HideOnStart);
    f.Bind("BigBannerPosition", &BigBannerHandler::BigBannerPosition);
    f.Method("RequestBanner", &BigBannerHandler::RequestBanner);
    f.Method("HideBigBanner", &BigBannerHandler::HideBigBanner);
}

void BigBannerHandler::Update() { retired_.clear(); }

void BigBannerHandler::OnDestroy() {
    // `bannerView` is static: a second copy going away must not free the first one's view.
    if (instance != this) return;
    bannerView.reset();
    retired_.clear();
}

void BigBannerHandler::InitilizeBigBanner() {
    StartSequence(BigBannerLoop());
    Store().SetInt(keys::BigBannerStatus, 1);
}

Sequence BigBannerHandler::BigBannerLoop() {
    while (true) {
        if (AdIds() && AdIds()->showBanner == ShowBannerEnum::showBanner && !bannerView) RequestBanner();
        // Tested straight after the request, so the loop ends at once when a view was made; it
        // does not wait for the advert to load.
        if (bannerView) co_return;
        co_await WaitRealtime(1.0f);
    }
}

void BigBannerHandler::RequestBanner() {
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance;
    if (!quarn || !quarn->IsInitialized) return;
    Guarded("BigBannerHandler.RequestBanner", [&] {
        IntitializeQuarnAds_ZK::RequestForFamily();
        const std::string unit = QuarnUnitFor(kQuarnBigBanner);
        if (bannerView) {
            bannerView->Destroy();
            retired_.push_back(std::shared_ptr<void>(std::move(bannerView)));
        }
        bannerView = NetworkSdkInUse().CreateBannerView(unit, ads::BannerSize::MediumRectangle, BigBannerPosition);
        if (!bannerView) return;
        // The callbacks are attached before Load, so that none of its replies can be missed.
        bannerView->OnLoaded = [this] {
            if (HideOnStart) HideBigBanner();
        };
        bannerView->OnFailedToLoad = [this](const ads::AdError&) {
            // The new request retires the view whose callback is running; retries go on only while
            // AdvanceQuarnUnit returns true.
            if (AdvanceQuarnUnit(kQuarnBigBanner)) RequestBanner();
        };
        bannerView->OnOpening = [] { Store().SetInt(keys::BigbannerAdID, 0); };
        bannerView->OnPaid = [](const ads::AdValue& value) { ReportQuarnRevenue(kQuarnBigBanner, value); };
        bannerView->Load(QuarnRequest());
    });
}

// Leaves the stored status alone, unlike the overload with a position, which always stores 0.
void BigBannerHandler::ShowBigBanner() {
    if (bannerView) Guarded("BigBannerHandler.ShowBigBanner", [&] { bannerView->Show(); });
}

void BigBannerHandler::ShowBigBanner(ads::AdPosition newPosition) {
    if (newPosition == BigBannerPosition) {
        ShowBigBanner();
    } else {
        if (bannerView) {
            bannerView->Destroy();
            retired_.push_back(std::shared_ptr<void>(std::move(bannerView)));
        }
        // Otherwise OnLoaded would hide the new view as soon as it arrived.
        HideOnStart = false;
        BigBannerPosition = newPosition;
        RequestBanner();
    }
    Store().SetInt(keys::BigBannerStatus, 0);
}

void BigBannerHandler::HideBigBanner() {
    if (bannerView) Guarded("BigBannerHandler.HideBigBanner", [&] { bannerView->Hide(); });
    Store().SetInt(keys::BigBannerStatus, 1);
}

const std::vector<std::pair<std::string, BannerStatus>>& EnumTable<BannerStatus>::Entries() {
    static const std::vector<std::pair<std::string, BannerStatus>> e = {{"Hide", BannerStatus::Hide}, {"Show", BannerStatus::Show}};
    return e;
}

void BigBannerActivator::Apply(BannerStatus status) {
    BigBannerHandler* handler = BigBannerHandler::instance;
    // A screen may open with no big banner handler about; nothing happens then, and the stored
    // status stays as it was.
    if (!handler) return;
    if (status == BannerStatus::Show) handler->ShowBigBanner(NewBannerPosition);
    else handler->HideBigBanner();
}

void BigBannerActivator::OnEnable() { Apply(Enable); }
void BigBannerActivator::OnDisable() { Apply(Disable); }

}  // namespace cs

using cs::BigBannerHandler;
using cs::BigBannerActivator;
CS_REGISTER_COMPONENT(BigBannerHandler)
CS_REGISTER_COMPONENT(BigBannerActivator)
