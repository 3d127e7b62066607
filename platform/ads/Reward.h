#pragma once

#include <string>

namespace SandboxAds {

// What a rewarded format grants when the viewer watched long enough, e.g. {"coins", 10}.
struct Reward {
    std::string type;
    double amount = 0.0;

    bool operator==(const Reward&) const = default;
};

}  // namespace SandboxAds
