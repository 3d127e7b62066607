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
    // the value's JSON text by T::FromJson(text, T&) (T{} when that fails).
    template <class T>
    T GetRemoteConfigValue(const std::string& key) const;

    // Turns one default's text into its typed value (int32, float, int64, double, bool, text).
    static Boxed ParseDefault(const std::string& text);
    // Reads the defaults document; a document without the root or its children gives none.
    static std::map<std::string, Boxed> ReadDefaults(const std::string& xml);

    std::map<std::string, Boxed> mDefaultDictionary;

private:
    void FetchRemoteConfig();
    template <class T>
    static T FromBoxed(const Boxed& value);

    bool mIsInit = false;
    bool mInitSuccessFlag = false;
};

template <class T>
T FireRemoteConfig::FromBoxed(const Boxed& value) {
    return std::visit(
        [](const auto& v) -> T {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                if constexpr (std::is_same_v<V, std::string>) return v;
                else if constexpr (std::is_same_v<V, bool>) return v ? "True" : "False";
                else return std::to_string(v);
            } else if constexpr (std::is_arithmetic_v<T>) {
                if constexpr (std::is_arithmetic_v<V>) return static_cast<T>(v);
                else return T{};
            } else {
                return T{};
            }
        },
        value);
}

template <class T>
T FireRemoteConfig::GetRemoteConfigValue(const std::string& key) const {
    const RemoteConfig::ConfigValue value = RemoteConfig::RemoteConfigSdk::DefaultInstance().GetValue(key);
    auto local = mDefaultDictionary.find(key);
    const bool useLocal = local != mDefaultDictionary.end() && value.Source() == RemoteConfig::ValueSource::StaticValue;
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::int32_t> ||
                  std::is_same_v<T, double> || std::is_same_v<T, float> || std::is_same_v<T, std::string>) {
        if (useLocal) return FromBoxed<T>(local->second);
        if constexpr (std::is_same_v<T, bool>) return value.BooleanValue();
        else if constexpr (std::is_same_v<T, std::int64_t>) return value.LongValue();
        else if constexpr (std::is_same_v<T, std::int32_t>) return static_cast<std::int32_t>(value.LongValue());
        else if constexpr (std::is_same_v<T, double>) return value.DoubleValue();
        else if constexpr (std::is_same_v<T, float>) return static_cast<float>(value.DoubleValue());
        else return value.StringValue();
    } else {
        // Only a string default gives text; any other default reads as no text.
        std::string text;
        if (useLocal) {
            if (const auto* s = std::get_if<std::string>(&local->second)) text = *s;
        } else {
            text = value.StringValue();
        }
        T result{};
        if (!T::FromJson(text, result)) result = T{};
        return result;
    }
}

}  // namespace VelomarkAds
