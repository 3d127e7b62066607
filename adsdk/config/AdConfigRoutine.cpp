// The engine half of the recommended-app reading: the installed-app check as a routine on a
// component. Kept in its own file so that tools which never pass a component do not link the
// frame loop.
#include "adsdk/config/AdConfig.h"
#include "engine/core/Behaviour.h"

namespace VelomarkAds {

Routine AdConfig::CheckAppIsInstall(RecommendList list) {
    InstallCheck check(std::move(list));
    while (check.Step()) co_await NextFrame{};
}

AdConfig::InstallCheckHost AdConfig::CheckOn(Behaviour& component) {
    // StartCoroutine runs the routine up to its first wait, so the first app is queried at once.
    return [&component](RecommendList list) { component.StartCoroutine(CheckAppIsInstall(std::move(list))); };
}

void AdConfig::ParseRecommendJson(Behaviour& component) { ParseRecommendJson(CheckOn(component)); }

}  // namespace VelomarkAds
