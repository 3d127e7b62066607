#pragma once

namespace VelomarkAds {

// Fixed vocabulary of the ad layer. The values are literals that stored data, analytics and the
// event bus rely on; never renumber them.
struct AdSdkConst {
    // ---- Event codes ----
    // The mEventCode of an EventBean on the event bus; the payload (mObj) is an AdNetwork for
    // codes 1 to 5 and empty otherwise.
    static constexpr int EventCodeInitAd = 0;                 // configuration re-read: re-create ad objects
    static constexpr int EventCodeLoadBanner = 1;
    static constexpr int EventCodeLoadFullAd = 2;
    static constexpr int EventCodeLoadVideoAd = 3;
    static constexpr int EventCodeLoadOpenAd = 4;
    static constexpr int EventCodeLoadRewardFull = 5;
    static constexpr int EventCodeLoadRecommendCustomAd = 6;
    static constexpr int EventCodeAutoLoadAd = 7;             // self-repeating, every 1 s
    static constexpr int EventCodeAutoRefresh = 8;            // banner check, self-repeating, every 1 s
    static constexpr int EventCodeShowFullAd = 9;             // reserved: neither posted nor handled
    static constexpr int EventCodeReInitAdmobSdk = 10;        // self-repeating every 5 s until initialised
    static constexpr int EventCodeLoadingFinish = 11;         // loading screen closed outside the privacy flow
};

}  // namespace VelomarkAds
