#pragma once

#include <string>

namespace SandboxAds {

// Error codes of the sandbox network (domain "sandbox.ads"). Load errors come from the profile,
// which may use any code; these are the ones the SDK itself raises.
namespace AdErrorCode {
inline constexpr int InternalError = 0;
inline constexpr int InvalidRequest = 1;
inline constexpr int NetworkError = 2;
inline constexpr int NoFill = 3;
inline constexpr int AdAlreadyUsed = 4;
inline constexpr int AdNotReady = 5;
inline constexpr int AnotherAdShowing = 6;
inline constexpr int ShowFailed = 7;
inline constexpr int NotInitialized = 8;
}  // namespace AdErrorCode

inline constexpr const char* kSandboxErrorDomain = "sandbox.ads";

// An error of a load, a show or the ad inspector: a code, a human-readable message and the domain
// of the component that raised it.
class AdError {
public:
    AdError() = default;
    AdError(int code, std::string message, std::string domain = kSandboxErrorDomain)
        : code_(code), message_(std::move(message)), domain_(std::move(domain)) {}

    [[nodiscard]] int GetCode() const { return code_; }
    [[nodiscard]] const std::string& GetMessage() const { return message_; }
    [[nodiscard]] const std::string& GetDomain() const { return domain_; }
    [[nodiscard]] std::string ToString() const {
        return "Code: " + std::to_string(code_) + ", Message: " + message_ + ", Domain: " + domain_;
    }

    bool operator==(const AdError&) const = default;

private:
    int code_ = AdErrorCode::InternalError;
    std::string message_;
    std::string domain_ = kSandboxErrorDomain;
};

}  // namespace SandboxAds
