#pragma once

#include <cstdint>

namespace VelomarkAds {

// Waterfall state of one ad format; created once on the adapter's first frame, never replaced.
// Main thread only.
struct AdLoadState {
    // Where the next scan starts; >= the list length after a failed last entry (end of a cycle).
    std::int32_t mCurrentRequestIndex = 0;
    // Loaded ads counted for the format (raised on load, lowered on close or banner take-over).
    std::int32_t mCurrentCachedCount = 0;
    std::int64_t mLastRequestTime = 0;  // ms of elapsed time (TimeUtil monotonic): base of the request time-out
    std::int64_t mLastLoopTime = 0;     // ms of elapsed time: when the last list entry was last requested
    bool mRequesting = false;           // a request of this format is in flight
    std::int64_t mRetryCount = 0;       // cycles that ended in failure; never lowered
};

}  // namespace VelomarkAds
