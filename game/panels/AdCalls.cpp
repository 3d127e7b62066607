/*
 * Holds one table of ad calls that forwards to AdAppHelper until a caller replaces its entries;
 * the helper is looked up at each call, not when the table is built.
 */
#include "game/panels/AdCalls.h"

#include "adsdk/core/AdAppHelper.h"

using VelomarkAds::AdAppHelper;

namespace {
PanelAdCalls Defaults() {
    PanelAdCalls c;
    c.showFullAd = [](const std::string& name, std::function<void(bool)> done) {
        AdAppHelper::Get()->ShowFullAd(name, std::move(done));
    };
    c.showRewardVideoAd = [](const std::string& name, PanelAdCalls::RewardDone done) {
        AdAppHelper::Get()->ShowRewardVideoAd(name, std::move(done));
    };
    c.isRewardVideoLoaded = [] { return AdAppHelper::Get()->IsRewardVideoLoaded(nullptr); };
    c.showRewardFullAd = [](const std::string& name, PanelAdCalls::RewardDone done) {
        AdAppHelper::Get()->ShowRewardFullAd(name, std::move(done));
    };
    return c;
}

PanelAdCalls& Storage() {
    static PanelAdCalls calls = Defaults();
    return calls;
}
}  // namespace

PanelAdCalls& AdCalls() { return Storage(); }
// Assigns into the same object, so references taken from AdCalls() stay valid.
void ResetAdCalls() { Storage() = Defaults(); }
