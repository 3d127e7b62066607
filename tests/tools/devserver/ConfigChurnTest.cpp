#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "adsdk/config/WorkerTaskParse.h"
#include "tools/devserver/ConfigChurn.h"

namespace {

using devserver::ConfigChurn;
using VelomarkAds::AdConfig;

std::string SampleConfig() {
    std::ifstream in(std::string(SINKHOLE_SOURCE_DIR) + "/tools/devserver/root/config.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every answer is a valid server form that the app reads, with a higher version and a different
// configuration; over a few answers each format is switched off and on, its ids move between
// positions, and the interstitial cap changes.
TEST(ConfigChurn, EveryAnswerIsReadableAndDiffers) {
    const std::string served = SampleConfig();
    ASSERT_FALSE(served.empty());
    ConfigChurn churn(5);
    std::set<std::string> firstIds, caps;
    std::set<int> exeSeen;
    int previousVersion = 12;
    std::optional<AdConfig> previous;
    bool duplicated = false;
    for (int i = 0; i < 40; ++i) {
        const std::string answer = churn.Next(served);
        const auto doc = nlohmann::json::parse(answer);
        const int version = std::stoi(doc["version"].get<std::string>());
        EXPECT_GT(version, previousVersion);
        previousVersion = version;
        auto config = VelomarkAds::WorkerTaskParse::ParseJson(answer);
        ASSERT_TRUE(config) << answer;
        config->ParseIds();
        const auto& ids = config->mAdmobPositionFullIds->idPosition->ids;
        ASSERT_FALSE(ids.empty());
        firstIds.insert(ids.front());
        duplicated = duplicated || std::set<std::string>(ids.begin(), ids.end()).size() < ids.size();
        exeSeen.insert(config->mNgsCtrl->exe);
        caps.insert(std::to_string(config->mAdCountCtl->fullAdCount));
        EXPECT_EQ(config->mVideoCtrl->adRetryCount, 1000);
        EXPECT_LE(config->mBannerCtrl->adLoopIntervalTime, 30);
        if (previous) {
            EXPECT_FALSE(config->Equals(*previous)) << "answer " << i;
        }
        previous = std::move(config);
    }
    EXPECT_EQ(churn.Count(), 40u);
    EXPECT_GE(firstIds.size(), 3u);
    EXPECT_EQ(exeSeen, (std::set<int>{0, 1}));
    EXPECT_GE(caps.size(), 2u);
    EXPECT_TRUE(duplicated);
    // The same seed gives the same answers.
    ConfigChurn again(5);
    ConfigChurn other(5);
    EXPECT_EQ(again.Next(served), other.Next(served));
    EXPECT_THROW(ConfigChurn(1).Next("[1]"), std::exception);
}

}  // namespace
