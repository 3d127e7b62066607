/*
 * Holds the ad request settings behind getters; single settings are changed through the nested
 * Builder, which edits its own copy and hands out another from Build. A default-constructed
 * configuration has no test devices and leaves both other settings Unspecified.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace SandboxAds {

// Unspecified is -1, which would convert to true as a bool, so compare with the enumerators.
enum class TagForChildDirectedTreatment { Unspecified = -1, False = 0, True = 1 };

// Highest content rating an ad may carry; Unspecified lets the network choose.
enum class MaxAdContentRating { Unspecified, G, PG, T, MA };

// Settings that govern every later ad request of the process (MobileAds::SetRequestConfiguration).
class RequestConfiguration {
public:
    class Builder;

    [[nodiscard]] const std::vector<std::string>& TestDeviceIds() const { return testDeviceIds_; }
    [[nodiscard]] TagForChildDirectedTreatment ChildDirectedTreatment() const { return childDirected_; }
    [[nodiscard]] MaxAdContentRating MaxContentRating() const { return maxRating_; }

    // The order of the ids counts too: {"a", "b"} differs from {"b", "a"}.
    bool operator==(const RequestConfiguration&) const = default;

private:
    std::vector<std::string> testDeviceIds_;
    TagForChildDirectedTreatment childDirected_ = TagForChildDirectedTreatment::Unspecified;
    MaxAdContentRating maxRating_ = MaxAdContentRating::Unspecified;
};

// Defined after the enclosing class because config_ needs the complete type; being nested lets it
// write the private fields.
class RequestConfiguration::Builder {
public:
    Builder() = default;
    // Starts from existing settings, so changing one keeps the rest.
    explicit Builder(const RequestConfiguration& from) : config_(from) {}

    Builder& SetTestDeviceIds(std::vector<std::string> ids) {
        // Replaces the whole list rather than adding to it.
        config_.testDeviceIds_ = std::move(ids);
        return *this;
    }
    Builder& SetTagForChildDirectedTreatment(TagForChildDirectedTreatment tag) {
        config_.childDirected_ = tag;
        return *this;
    }
    Builder& SetMaxAdContentRating(MaxAdContentRating rating) {
        config_.maxRating_ = rating;
        return *this;
    }
    [[nodiscard]] RequestConfiguration Build() const { return config_; }

private:
    RequestConfiguration config_;
};

}  // namespace SandboxAds
