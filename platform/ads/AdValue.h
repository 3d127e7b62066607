#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SandboxAds {

// Revenue of one impression as the paid event reports it.
class AdValue {
public:
    enum class PrecisionType { Unknown = 0, Estimated = 1, PublisherProvided = 2, Precise = 3 };

    AdValue() = default;
    AdValue(std::int64_t valueMicros, PrecisionType precision, std::string currencyCode)
        : value_(valueMicros), precision_(precision), currencyCode_(std::move(currencyCode)) {}

    // Micro-units of the currency: 1 USD = 1 000 000.
    [[nodiscard]] std::int64_t Value() const { return value_; }
    [[nodiscard]] PrecisionType Precision() const { return precision_; }
    // ISO 4217 code, e.g. "USD".
    [[nodiscard]] const std::string& CurrencyCode() const { return currencyCode_; }

    bool operator==(const AdValue&) const = default;

private:
    std::int64_t value_ = 0;
    PrecisionType precision_ = PrecisionType::Unknown;
    std::string currencyCode_;
};

// The enumerator's name, "Unknown" for a value outside the enumeration.
std::string_view PrecisionName(AdValue::PrecisionType precision);
// The enumerator for a name as PrecisionName writes it; nothing for any other text.
std::optional<AdValue::PrecisionType> ParsePrecision(std::string_view name);

// Argument of the paid event. The value may be absent in principle; the sandbox always sets it.
struct AdValueEventArgs {
    std::optional<AdValue> adValue;
};

}  // namespace SandboxAds
