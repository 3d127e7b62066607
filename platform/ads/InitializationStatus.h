#pragma once

#include <string>
#include <utility>
#include <vector>

namespace SandboxAds {

enum class AdapterState { NotReady = 0, Ready = 1 };

// Start-up outcome of one mediation adapter.
struct AdapterStatus {
    AdapterState state = AdapterState::NotReady;
    std::string description;
    int latency = 0;  // milliseconds the adapter took to start
};

// The report that MobileAds::Initialize delivers: one entry per adapter, keyed by adapter class
// name, in the order the adapters were started (the main adapter first).
class InitializationStatus {
public:
    using AdapterStatusMap = std::vector<std::pair<std::string, AdapterStatus>>;

    InitializationStatus() = default;
    explicit InitializationStatus(AdapterStatusMap map) : map_(std::move(map)) {}

    [[nodiscard]] const AdapterStatusMap& GetAdapterStatusMap() const { return map_; }
    // The status of one adapter class name, or nullptr when that adapter is not part of the report.
    [[nodiscard]] const AdapterStatus* GetAdapterStatusForClassName(const std::string& className) const {
        for (const auto& [name, status] : map_)
            if (name == className) return &status;
        return nullptr;
    }

private:
    AdapterStatusMap map_;
};

}  // namespace SandboxAds
