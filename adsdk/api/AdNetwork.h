#pragma once

namespace VelomarkAds {

// An ads network; the payload of load requests on the event bus and the key of the test-device
// lists. No text form. Shared instances as in AdType.
class AdNetwork {
public:
    static constexpr int AllValue = 2147483647;  // any network
    static constexpr int FacebookValue = 1;
    static constexpr int AdmobValue = 2;
    static constexpr int UnityValue = 4;

    static const AdNetwork All;
    static const AdNetwork Facebook;
    static const AdNetwork Admob;
    static const AdNetwork Unity;

    constexpr explicit AdNetwork(int value) : mValue(value) {}

    bool Equals(const AdNetwork& other) const { return mValue == other.mValue; }
    bool Equals(const AdNetwork* other) const { return other != nullptr && Equals(*other); }
    friend bool operator==(const AdNetwork& a, const AdNetwork& b) { return a.mValue == b.mValue; }

    int mValue;
};

inline constexpr AdNetwork AdNetwork::All{AllValue};
inline constexpr AdNetwork AdNetwork::Facebook{FacebookValue};
inline constexpr AdNetwork AdNetwork::Admob{AdmobValue};
inline constexpr AdNetwork AdNetwork::Unity{UnityValue};

}  // namespace VelomarkAds
