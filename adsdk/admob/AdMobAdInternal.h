#pragma once

// Internal to adsdk/admob: the closure of one request and the small helpers the adapter's files
// share.

#include <cstdint>
#include <memory>
#include <utility>

#include "adsdk/admob/AdFormatTable.h"
#include "adsdk/admob/AdUnitRecord.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Ref.h"
#include "platform/ads/MobileAdsEventExecutor.h"

namespace VelomarkAds {

class AdMobAd;

// One request of one unit. Created on the main thread; the SDK's handlers capture it and hand it
// back to the main thread, where every flag is read and written. The request answers once; each
// showing of its ad reports at most one open, one close, one reward outcome and one paid event.
struct AdUnitRequest {
    Ref<AdMobAd> adapter;
    const AdFormatRow* row = nullptr;
    std::shared_ptr<AdUnitRecord> record;
    bool answered = false;         // the load outcome was taken
    bool opened = false;           // the showing opened
    bool closed = false;           // the showing ended (close or failed show)
    bool outcomeReported = false;  // reward or cancel passed on
    bool paidReported = false;     // the paid event of this ad was reported
};

namespace admob_detail {

// Wall-clock milliseconds: the times a record keeps to be read (when its ad loaded).
inline std::int64_t Now() { return TimeUtil::GetCurrentTimeInMills(); }
// Elapsed-time milliseconds: every span of the waterfall (request time-out, pause between cycles,
// minimum request interval), so a device clock set back or forward neither stalls nor cuts them.
inline std::int64_t Elapsed() { return TimeUtil::GetMonotonicTimeInMills(); }

// Configuration seconds to milliseconds in 32-bit arithmetic that wraps like the stored form's
// integers do (no undefined overflow for absurd values).
inline std::int32_t Millis32(std::int32_t seconds) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds) * 1000u);
}

// Sends the exception being handled to the crash reporter as a handled one.
void RecordHandled(const char* where);
void RecordHandled(const AdFormatRow& row, const char* phase);

// Hands `work` for `request` to the main thread; dropped when the adapter is gone by then.
// Callable from any thread: it only copies the shared closure.
template <class Work>
void ToMainThread(const std::shared_ptr<AdUnitRequest>& request, Work work) {
    SandboxAds::MobileAdsEventExecutor::ExecuteInUpdate([request, work = std::move(work)] {
        if (AdMobAd* adapter = request->adapter.get()) work(*adapter, *request);
    });
}

}  // namespace admob_detail
}  // namespace VelomarkAds
