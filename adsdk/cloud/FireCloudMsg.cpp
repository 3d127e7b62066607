/*
 * Receives push tokens and messages from the SDK, sorts each message into one of four types by
 * whether it was opened and whether it carries a titled notification, reports it to analytics and
 * the log, then hands it to subscribers. InitializeCloudMsg connects the two SDK callbacks; until
 * it has run, subscribers added here get nothing. One mutex guards the init flag, the id counter
 * and the subscriber list.
 */
#include "adsdk/cloud/FireCloudMsg.h"

#include <nlohmann/json.hpp>

#include "adsdk/api/LogUtil.h"
#include "adsdk/cloud/FireAnalytic.h"
#include "platform/analytics/AnalyticsSdk.h"

namespace VelomarkAds {

const char* ToString(CloudMsgType type) {
    switch (type) {
        case CloudMsgType::NotificationOpen: return "NotificationOpen";
        case CloudMsgType::DataOpen: return "DataOpen";
        case CloudMsgType::NotificationForground: return "NotificationForground";
        case CloudMsgType::DataForground: return "DataForground";
    }
    return "";
}

std::string CloudMsgArg::ToString() const {
    // The qualified name is needed because this member hides the free ToString. dump() throws if a
    // key or value is not valid UTF-8.
    return "Data: " + nlohmann::json(mData).dump() + "\n CloudMsgType: " + VelomarkAds::ToString(mCloudMsgType);
}

void FireCloudMsg::InitializeCloudMsg() {
    {
        // The flag is set under the lock so that two callers cannot both register the handlers,
        // which would report every message twice. The lock ends before registration because
        // OnMessageReceived takes the same non-recursive mutex.
        std::lock_guard lock(mMutex);
        if (mIsInit) return;
        mIsInit = true;
    }
    AnalyticsSdk::SetAnalyticsCollectionEnabled(true);
    Push::PushMessaging::AddTokenReceived([this](const void* s, const std::string& t) { OnTokenReceived(s, t); });
    Push::PushMessaging::AddMessageReceived([this](const void* s, const Push::Message& m) { OnMessageReceived(s, m); });
}

void FireCloudMsg::AddTokenReceived(Push::PushMessaging::TokenHandler handler) {
    // Goes straight to the SDK, outside the subscriber list, so there is no id to remove it by.
    if (handler) Push::PushMessaging::AddTokenReceived(std::move(handler));
}

void FireCloudMsg::AddMsgReceived(Push::PushMessaging::MessageHandler handler) {
    if (handler) Push::PushMessaging::AddMessageReceived(std::move(handler));
}

int FireCloudMsg::AddOnCloudNotiMsgReceived(MsgHandler handler) {
    if (!handler) return 0;
    std::lock_guard lock(mMutex);
    mOnCloudNotiMsgReceived.emplace_back(mNextId, std::move(handler));
    return mNextId++;
}

void FireCloudMsg::RemoveOnCloudNotiMsgReceived(int id) {
    std::lock_guard lock(mMutex);
    // A raise already under way works on its own copy, so a handler may still be called once after
    // its removal.
    std::erase_if(mOnCloudNotiMsgReceived, [id](const auto& e) { return e.first == id; });
}

void FireCloudMsg::DebugLog(const std::string& log) { LogUtil::DebugLog(log, "FireCloudMsg"); }

void FireCloudMsg::OnTokenReceived(const void*, const std::string& token) {
    // The token itself is a credential of the device: it is not written to the log.
    DebugLog("Received Registration Token (" + std::to_string(token.size()) + " characters)");
    FireAnalytic::Instance().LogEvent("FireBase通知", "Token", "注册成功");
}

void FireCloudMsg::OnMessageReceived(const void* sender, const Push::Message& e) {
    CloudMsgArg arg;
    arg.mData = e.data;
    DebugLog("Received a new message from: " + e.from + ". Message Type:" + e.messageType);
    // A notification with an empty title counts as data: opened, such a message becomes DataOpen,
    // not NotificationOpen.
    const bool isData = !e.notification || e.notification->title.empty();
    std::string category;
    if (e.notificationOpened) {
        category = isData ? "数据类型打开" : "通知类型打开";
        arg.mCloudMsgType = isData ? CloudMsgType::DataOpen : CloudMsgType::NotificationOpen;
    } else {
        category = isData ? "数据类型没有打开" : "通知类型没有打开";
        arg.mCloudMsgType = isData ? CloudMsgType::DataForground : CloudMsgType::NotificationForground;
    }
    FireAnalytic::Instance().LogEvent(category, "通知ID", e.messageId);
    DebugLog(category + " ,通知ID ," + e.messageId);
    DebugLog("title: " + (e.notification ? e.notification->title : std::string()));
    DebugLog("body: " + (e.notification ? e.notification->body : std::string()));
    for (const auto& [key, value] : e.data) DebugLog("key:" + key + "  value:" + value);
    (void)sender;
    // Calling from a copy lets a handler add or remove subscribers without deadlocking on mMutex
    // or invalidating this loop. Subscribers get this object as sender, not the SDK's.
    std::vector<std::pair<int, MsgHandler>> handlers;
    {
        std::lock_guard lock(mMutex);
        handlers = mOnCloudNotiMsgReceived;
    }
    for (auto& [id, handler] : handlers) handler(this, arg);
}

}  // namespace VelomarkAds
