#pragma once

#include <string>

namespace SandboxAds {

// What the network answered to one ad request: which mediation adapter served it (empty when the
// request was not filled) and an id that identifies the response in logs.
class ResponseInfo {
public:
    ResponseInfo() = default;
    ResponseInfo(std::string mediationAdapterClassName, std::string responseId, bool testAd = false)
        : adapterClassName_(std::move(mediationAdapterClassName)),
          responseId_(std::move(responseId)),
          testAd_(testAd) {}

    [[nodiscard]] const std::string& GetMediationAdapterClassName() const { return adapterClassName_; }
    [[nodiscard]] const std::string& GetResponseId() const { return responseId_; }
    // True when the request came from a registered test device (the ad is labelled "Test Ad").
    [[nodiscard]] bool IsTestAd() const { return testAd_; }

    [[nodiscard]] std::string ToString() const {
        return "{ \"Response ID\": \"" + responseId_ + "\", \"Mediation Adapter Class Name\": \"" + adapterClassName_ +
               "\", \"Test Ad\": " + (testAd_ ? "true" : "false") + " }";
    }

private:
    std::string adapterClassName_;
    std::string responseId_;
    bool testAd_ = false;
};

}  // namespace SandboxAds
