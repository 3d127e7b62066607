#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>

#include "adsdk/utils/SingletonMonoDontDestroy.h"
#include "platform/remoteconfig/RemoteConfig.h"

namespace VelomarkAds {

// The remote configuration: local defaults from the XML resource "remote_config" (root
// "RemoteConfig", one child per key), handed to the SDK; a fetch every 300 s (30 s after a
// failed one), activated when it succeeds; typed reads of the remote value or the local default.
// One component for the life of the process, started by AdAppHelper.Init. Main thread only.
class FireRemoteConfig : public SingletonMonoDontDestroy<FireRemoteConfig> {
public:
    using Boxed = RemoteConfig::DefaultValue;  // int32, float, int64, double, bool or string

    void Awake() override;

    // Once: hands the defaults to the SDK; the fetch loop starts 0.5 s after they are set.
    void InitializeRemoteConfig();
    bool mInitSuccess() const { return mInitSuccessFlag; }

    // The remote value read as T, or the local default while the SDK knows no value for the key.
    // bool, int64, int32, double, float and string are read directly; any other T is read from
    // the value's JSON text by T::FromJson(text, T&) (T{} when that fails). A local default is
    // read from the text the SDK would hold for it, so a read gives the same answer before and
    // after the defaults reach the SDK ("2.5", "true").
    template <class T>
    T GetRemoteConfigValue(const std::string& key) const;

    // Turns one default's text into its typed value (int32, float, int64, double, bool, text).
    static Boxed ParseDefault(const std::string& text);
    // Reads the defaults document; a document without the root or its children gives none.
    static std::map<std::string, Boxed> ReadDefaults(const std::string& xml);

    std::map<std::string, Boxed> mDefaultDictionary;

private:
    void FetchRemoteConfig();

    bool mIsInit = false;
    bool mInitSuccessFlag = false;
};

template <class T>
T FireRemoteConfig::GetRemoteConfigValue(const std::string& key) const {
    RemoteConfig::ConfigValue value = RemoteConfig::RemoteConfigSdk::DefaultInstance().GetValue(key);
    auto local = mDefaultDictionary.find(key);
    if (local != mDefaultDictionary.end() && value.Source() == RemoteConfig::ValueSource::StaticValue) {
        value = RemoteConfig::ConfigValue(RemoteConfig::DefaultText(local->second),
                                          RemoteConfig::ValueSource::DefaultValue);
    }
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::int32_t> ||
                  std::is_same_v<T, double> || std::is_same_v<T, float> || std::is_same_v<T, std::string>) {
        if constexpr (std::is_same_v<T, bool>) return value.BooleanValue();
        else if constexpr (std::is_same_v<T, std::int64_t>) return value.LongValue();
        else if constexpr (std::is_same_v<T, std::int32_t>) return static_cast<std::int32_t>(value.LongValue());
        else if constexpr (std::is_same_v<T, double>) return value.DoubleValue();
        else if constexpr (std::is_same_v<T, float>) return static_cast<float>(value.DoubleValue());
        else return value.StringValue();
    } else {
        T result{};
        if (!T::FromJson(value.StringValue(), result)) result = T{};
        return result;
    }
}

}  // namespace VelomarkAds
