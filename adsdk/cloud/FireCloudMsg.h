#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "adsdk/utils/Singleton.h"
#include "platform/push/PushMessaging.h"

namespace VelomarkAds {

enum class CloudMsgType : std::int32_t {
    NotificationOpen = 0,
    DataOpen = 1,
    NotificationForground = 2,
    DataForground = 3,
};
const char* ToString(CloudMsgType type);

struct CloudMsgArg {
    std::map<std::string, std::string> mData;
    CloudMsgType mCloudMsgType = CloudMsgType::NotificationOpen;

    // "Data: " + JSON of mData + "\n CloudMsgType: " + the type's name
    std::string ToString() const;
};

// The push messages: receives the registration token and the messages once initialised,
// classifies and reports each message, and raises mOnCloudNotiMsgReceived. Handlers run on the
// push SDK's delivery thread, and so do the subscribers; the subscriber list is guarded by
// mMutex (subscribing is atomic, raising calls a copy outside the lock).
class FireCloudMsg : public Singleton<FireCloudMsg> {
public:
    using MsgHandler = std::function<void(const void* sender, const CloudMsgArg& arg)>;

    void InitializeCloudMsg();
    void AddTokenReceived(Push::PushMessaging::TokenHandler handler);
    void AddMsgReceived(Push::PushMessaging::MessageHandler handler);

    // mOnCloudNotiMsgReceived: returns an id for Remove; an empty handler is ignored (0).
    int AddOnCloudNotiMsgReceived(MsgHandler handler);
    void RemoveOnCloudNotiMsgReceived(int id);

    bool mIsInit = false;

private:
    void OnTokenReceived(const void* sender, const std::string& token);
    void OnMessageReceived(const void* sender, const Push::Message& e);
    static void DebugLog(const std::string& log);

    std::mutex mMutex;
    int mNextId = 1;
    std::vector<std::pair<int, MsgHandler>> mOnCloudNotiMsgReceived;
};

}  // namespace VelomarkAds
