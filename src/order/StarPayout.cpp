// The star payout family; see StarPayout.h.
#include "order/StarPayout.h"

#include "app/MainController.h"
#include "platform/engine/Engine.h"
#include "app/Hearts.h"

namespace cs {

namespace {
void PlayShared(SoundSource* MainController::*sound) {
    if (MainController* mc = MainController::instance; mc && mc->*sound) (mc->*sound)->Play();
}

void Pay(const StarPayoutMember& member, const StarPayoutParts& parts, int hearts, Node* badge) {
    parts.count = hearts;
    PlayShared(&MainController::CoinSound);
    parts.owner.StartSequence(StarPayout::HeartFlight(member, parts));
    if (member.showsStars && badge) badge->SetActive(true);
}
}  // namespace

void StarPayout::Step(const StarPayoutMember& member, const StarPayoutParts& parts) {
    MainController* mc = MainController::instance;
    if (!mc || !parts.FillBar) return;
    if (mc->OneStar_Bool && parts.FillBar->fillAmount > member.firstThreshold) {
        mc->OneStar_Bool = false;
        Pay(member, parts, 1, parts.Star1);
    }
    if (mc->TwoStarBool && parts.FillBar->fillAmount > member.secondThreshold) {
        mc->TwoStarBool = false;
        Pay(member, parts, 2, parts.Star2);
    }
}

Sequence StarPayout::HeartFlight(StarPayoutMember member, StarPayoutParts parts) {
    parts.co = 0;
    while (parts.co != parts.count) {
        parts.co += 1;
        // Each flight fades the heart it made: when the second star pays while the first star's
        // heart is still in the air, `obb` already names the newer heart.
        Node* heart = parts.HeartToIns && parts.CoinParent ? Instantiate(parts.HeartToIns, parts.CoinParent) : nullptr;
        parts.obb = heart;
        if (heart) {
            heart->SetLocalPosition({0.0f, 0.0f, 0.0f});
            heart->SetActive(true);
            Tweens::Scale(heart, Vec3{1.0f, 1.0f, 1.0f}, 0.1f)->SetEase(Ease::OutBounce);
            PlayShared(&MainController::HeartSound);
            if (parts.CoinBar)
                Tweens::Jump(heart, parts.CoinBar->Position(), WorldUnitsFor(heart, member.jumpHeight), 1, member.jumpTime);
            Tweens::LocalRotate(heart, 1024.0f, 0.4f, RotateMode::Shortest)->SetLoops(-1, LoopType::Restart);
        } else {
            Log(std::string(member.name) + ": no heart to fly (HeartToIns or CoinParent missing); paying anyway");
        }
        co_await Wait(0.1f);
        if (heart)
            if (auto* image = heart->Get<Image>()) Tweens::Fade(image, 0.0f, 1.3f);
        Hearts::Add(1);
    }
}

float StarPayout::WorldUnitsFor(const Node* node, float worldUnits) {
    if (!node || !node->IsUi()) return worldUnits;
    const Camera* camera = Camera::Main();
    return worldUnits * (camera ? camera->PixelsPerUnit() : 100.0f);
}

}  // namespace cs
