#pragma once

#include <cstdint>
#include <string>

namespace VelomarkAds {

// The sample value of the remote configuration (key RemoteConfigConst::DemoKey), read from JSON
// with the member names as keys: {"mUserName":"..","mUserAge":"..","mUserBirth":1990}.
struct DemoBean {
    std::string mUserName;
    std::string mUserAge;
    std::int32_t mUserBirth = 0;

    // Missing members keep their defaults; false when `json` is not a JSON object or a member
    // has the wrong type (the bean is then left as it was).
    static bool FromJson(const std::string& json, DemoBean& out);
    // "username:" + mUserName + " userage:" + mUserAge + " userbirth:" + mUserBirth
    std::string ToString() const;
};

struct RemoteConfigConst {
    static constexpr const char* DemoKey = "DemoKey";
};

}  // namespace VelomarkAds
