#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace SandboxAds {

// One ad request. Its targeting is recorded with the request (the ad inspector and logs show it);
// the global request configuration (MobileAds::SetRequestConfiguration) applies on top.
class AdRequest {
public:
    class Builder {
    public:
        Builder& AddKeyword(std::string keyword) {
            keywords_.push_back(std::move(keyword));
            return *this;
        }
        Builder& AddExtra(std::string key, std::string value) {
            extras_[std::move(key)] = std::move(value);
            return *this;
        }
        [[nodiscard]] AdRequest Build() const { return AdRequest(keywords_, extras_); }

    private:
        std::vector<std::string> keywords_;
        std::map<std::string, std::string> extras_;
    };

    AdRequest() = default;

    [[nodiscard]] const std::vector<std::string>& Keywords() const { return keywords_; }
    [[nodiscard]] const std::map<std::string, std::string>& Extras() const { return extras_; }

private:
    AdRequest(std::vector<std::string> keywords, std::map<std::string, std::string> extras)
        : keywords_(std::move(keywords)), extras_(std::move(extras)) {}

    std::vector<std::string> keywords_;
    std::map<std::string, std::string> extras_;
};

}  // namespace SandboxAds
