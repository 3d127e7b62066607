/*
 * Holds the one hook table, built empty on first use.
 */
#include "adsdk/config/AdHelperHooks.h"

namespace VelomarkAds {

AdHelperHooks& AdHelperHooks::Current() {
    static AdHelperHooks hooks;
    return hooks;
}

}  // namespace VelomarkAds
