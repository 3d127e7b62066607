#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adsdk/cloud/DemoBean.h"
#include "adsdk/cloud/FireCloudMsg.h"
#include "adsdk/cloud/FireRemoteConfig.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "platform/analytics/AnalyticsSdk.h"
#include "platform/analytics/MemoryAnalyticsBackend.h"

namespace {

using namespace VelomarkAds;

TEST(FireRemoteConfigDefaults, TextsBecomeTypedValuesInOrder) {
    const auto d = FireRemoteConfig::ReadDefaults(
        "<RemoteConfig><A>5</A><B>2.5</B><C>True</C><D>hello</D><E>10000000000</E><A>6</A></RemoteConfig>");
    EXPECT_EQ(std::get<std::int32_t>(d.at("A")), 6);  // a later child replaces
    EXPECT_FLOAT_EQ(std::get<float>(d.at("B")), 2.5f);
    EXPECT_TRUE(std::get<bool>(d.at("C")));
    EXPECT_EQ(std::get<std::string>(d.at("D")), "hello");
    EXPECT_TRUE(std::holds_alternative<float>(d.at("E")));  // beyond 32 bits: the float test wins
    EXPECT_TRUE(FireRemoteConfig::ReadDefaults("<Other><A>1</A></Other>").empty());
    EXPECT_TRUE(FireRemoteConfig::ReadDefaults("not xml").empty());
}

TEST(FireRemoteConfigReads, LocalDefaultsUntilTheSdkKnowsTheKey) {
    Engine::ResetForTests();
    Debug::SetConsoleEnabled(false);
    RemoteConfig::RemoteConfigSdk::DefaultInstance().ResetForTests();
    FireRemoteConfig* config = FireRemoteConfig::Get();  // reads assets/resources/remote_config.xml
    ASSERT_TRUE(config->mDefaultDictionary.count(RemoteConfigConst::DemoKey));
    const DemoBean local = config->GetRemoteConfigValue<DemoBean>(RemoteConfigConst::DemoKey);
    EXPECT_EQ(local.mUserName, "local");
    EXPECT_EQ(local.ToString(), "username:local userage:18 userbirth:2008");
    config->mDefaultDictionary["n"] = std::int32_t{3};
    EXPECT_EQ(config->GetRemoteConfigValue<std::int64_t>("n"), 3);
    EXPECT_EQ(config->GetRemoteConfigValue<std::string>("welcome_text"), "hello");

    // Once the defaults reach the SDK they are its values (source: default), read as texts.
    config->InitializeRemoteConfig();
    Engine::Tick(1.0 / 60);
    EXPECT_TRUE(config->mInitSuccess());
    EXPECT_EQ(config->GetRemoteConfigValue<DemoBean>(RemoteConfigConst::DemoKey).mUserBirth, 2008);
    Engine::ResetForTests();
}

TEST(FireCloudMsgKinds, MessagesAreClassifiedReportedAndPassedOn) {
    auto backend = std::make_unique<MemoryAnalyticsBackend>();
    const auto memory = backend->log();
    auto previous = AnalyticsSdk::SetBackend(std::move(backend));
    Push::PushMessaging::ResetForTests();
    FireCloudMsg& msg = FireCloudMsg::Instance();
    std::vector<CloudMsgArg> received;
    const int id = msg.AddOnCloudNotiMsgReceived([&](const void*, const CloudMsgArg& a) { received.push_back(a); });
    Push::PushMessaging::DeliverMessage({});
    EXPECT_TRUE(received.empty());  // not initialised: nothing arrives

    msg.InitializeCloudMsg();
    struct Case {
        bool notification;
        std::string title;
        bool opened;
        CloudMsgType type;
        const char* category;
    };
    const Case cases[] = {
        {true, "T", true, CloudMsgType::NotificationOpen, "通知类型打开"},
        {false, "", true, CloudMsgType::DataOpen, "数据类型打开"},
        {true, "", false, CloudMsgType::DataForground, "数据类型没有打开"},
        {true, "T", false, CloudMsgType::NotificationForground, "通知类型没有打开"},
    };
    for (const Case& c : cases) {
        Push::Message m;
        m.messageId = "42";
        m.notificationOpened = c.opened;
        if (c.notification) m.notification = Push::Notification{c.title, "B"};
        Push::PushMessaging::DeliverMessage(m);
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().mCloudMsgType, c.type);
        ASSERT_FALSE(memory->events.empty());
        EXPECT_EQ(memory->events.back().name, c.category);
    }
    EXPECT_EQ(received.size(), 4u);
    Push::PushMessaging::DeliverToken("tok");
    EXPECT_EQ(memory->events.back().name, "FireBase通知");
    msg.RemoveOnCloudNotiMsgReceived(id);
    Push::PushMessaging::ResetForTests();
    AnalyticsSdk::SetBackend(std::move(previous));
}

}  // namespace
