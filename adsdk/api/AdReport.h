#pragma once

#include <string>

namespace VelomarkAds {

// What an "is loaded" check should report to analytics.
struct AdReport {
    bool reportReady = false;     // report when an ad is ready
    bool reportNotReady = false;  // report when none is
    std::string reportName;       // placement name, used as the analytics label
};

}  // namespace VelomarkAds
