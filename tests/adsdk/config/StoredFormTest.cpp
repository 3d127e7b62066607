/*
 * Checks the stored form of the configuration, the JSON that AdConfigSerializer writes and reads
 * back, and the command-line tool that works on it. Unlike the server form, its sections are JSON
 * objects with typed members. Read does not throw for bad content: it returns problems, which make
 * the result fail, and notes, which do not, each with the path of its key. The file tests work in
 * the temporary directory under names holding the process id, and the tool tests start the built
 * executable, which must exist beforehand.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "adsdk/config/AdConfigSerializer.h"

using namespace VelomarkAds;
using Json = nlohmann::ordered_json;

namespace {
// Returns the keys in the order in which they stand in the text. That works because Json is
// ordered_json; the default nlohmann::json sorts its keys, which would make the order checks below
// meaningless.
std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}
}  // namespace

TEST(StoredForm, WritesEveryMemberInDeclarationOrder) {
    const Json j = Json::parse(AdConfigSerializer::Write(AdConfig{}));
    // Pins names and order together, so a member added to the stored form, renamed or moved needs
    // the same change here.
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"ad_ctrl",
                                                 "banner_ctrl",
                                                 "ngs_ctrl",
                                                 "video_ctrl",
                                                 "recommend_ctrl",
                                                 "open_ads_ctrl",
                                                 "reward_full_ctrl",
                                                 "ad_count_ctrl",
                                                 "log_ctrl",
                                                 "admob_position_mediation_full_ids",
                                                 "admob_position_mediation_video_ids",
                                                 "admob_position_mediation_banner_ids",
                                                 "admob_position_mediation_openad_ids",
                                                 "admob_position_mediation_reward_full_ids",
                                                 "admob_position_mediation_full_ids_test",
                                                 "admob_position_mediation_video_ids_test",
                                                 "admob_position_mediation_banner_ids_test",
                                                 "admob_position_mediation_openad_ids_test",
                                                 "admob_position_mediation_reward_full_ids_test",
                                                 "recommend_json",
                                                 "version",
                                                 "mRecommendDictionary"}));
    EXPECT_EQ(Keys(j["ad_ctrl"]).back(), "banner_auto_refresh_max_waite_time");
    EXPECT_EQ(Keys(j["ngs_ctrl"]),
              (std::vector<std::string>{"exe", "admob", "ad_max_cache_count", "ad_loop_interval_time",
                                        "ad_request_time_out", "ad_retry_count", "ad_request_min_interval"}));
    EXPECT_EQ(Keys(j["ad_count_ctrl"]).back(), "lastDay");
    EXPECT_EQ(Keys(j["log_ctrl"]).size(), 17u);
    // Members without a value are written as null and not left out, so the file shows every key
    // that can be set.
    EXPECT_EQ(j["admob_position_mediation_full_ids"].dump(), R"({"count":0,"pos1":null,"idPosition":null})");
    EXPECT_TRUE(j["recommend_json"].is_null());
    EXPECT_EQ(j["mRecommendDictionary"].dump(), "{}");
}

// Fills the config with data that Equals ignores as well as data it compares. Version, counters,
// parsed ids and installed flags are therefore checked one by one after the read.
TEST(StoredForm, RoundTripKeepsRunTimeData) {
    AdConfig c;
    c.mVersion = 7;
    c.mAdCountCtl->lastFullShowCount = 3;
    c.mBannerCtrl->exe = 1;
    c.mAdmobPositionFullIds->pos1 = "a;b,full";
    c.mAdmobPositionFullIds->ParsePosIds();
    c.mRecommendJson = R"([{"appId":"com.a","isFull":true}])";
    c.ParseRecommendList();
    // The entry exists only after ParseRecommendList has filled the dictionary, so the flag has to
    // be set after that call.
    c.mRecommendDictionary[RecommendType::Full][0]->isInstall = true;
    // A missing section must come back missing, not as a section full of defaults.
    c.mVideoCtrl.reset();

    const std::string text = AdConfigSerializer::Write(c);
    const StoredFormResult back = AdConfigSerializer::Read(text);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back.notes.empty());
    EXPECT_TRUE(back.config->Equals(c));
    EXPECT_EQ(back.config->mVersion, 7);
    EXPECT_EQ(back.config->mAdCountCtl->lastFullShowCount, 3);
    EXPECT_FALSE(back.config->mVideoCtrl);
    EXPECT_EQ(back.config->GetAdmobFullAdIds(false), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(back.config->mRecommendDictionary.at(RecommendType::Full).size(), 1u);
    EXPECT_TRUE(back.config->mRecommendDictionary.at(RecommendType::Full)[0]->isInstall);
    // Writing the config again must give the same text, which also covers members that have no
    // check of their own above.
    EXPECT_EQ(AdConfigSerializer::Write(*back.config), text);
}

// A partial file is valid: exe is taken from it, while adRetryCount stays at its default of 1000.
// Unknown keys do not make the read fail; each leaves a note with its dotted path, so "colour"
// inside ngs_ctrl becomes "ngs_ctrl.colour".
TEST(StoredForm, AbsentKeysKeepDefaultsAndUnknownKeysAreNoted) {
    const StoredFormResult r = AdConfigSerializer::Read(R"({"ngs_ctrl":{"exe":1,"colour":2},"extra":true})");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.config->mNgsCtrl->exe, 1);
    EXPECT_EQ(r.config->mNgsCtrl->adRetryCount, 1000);
    EXPECT_EQ(r.config->mLogCtrl->adPosition, 1);
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].key, "ngs_ctrl.colour");
    EXPECT_EQ(r.notes[1].key, "extra");
}

// A problem names the path to the bad value, with an index for list elements, as in "ids[0]". The
// key is empty when the text as a whole is unusable: truncated, not UTF-8, or not an object.
// Integers must fit 32 bits: 4294967296 is 2 to the power of 32 and would turn into 0 if its upper
// bits were dropped, and -2147483649 is one below the lowest value.
TEST(StoredForm, RefusesWrongTypesWithTheirKeys) {
    struct Case {
        const char* text;
        const char* key;  // the first problem's key
    };
    const Case cases[] = {
        {"", ""},
        {R"({"ad_ctrl":{"ad_load_delay":1)", ""},  // truncated
        {"[]", ""},
        {"null", ""},
        {R"({"ad_ctrl":{"ad_load_delay":"5"}})", "ad_ctrl.ad_load_delay"},
        {R"({"ad_ctrl":{"ad_silent":4294967296}})", "ad_ctrl.ad_silent"},
        {R"({"ad_ctrl":{"ad_silent":-2147483649}})", "ad_ctrl.ad_silent"},
        {R"({"ad_ctrl":{"ad_silent":1.5}})", "ad_ctrl.ad_silent"},
        {R"({"ad_ctrl":{"ad_silent":null}})", "ad_ctrl.ad_silent"},
        {R"({"log_ctrl":5})", "log_ctrl"},
        {R"({"recommend_json":[]})", "recommend_json"},
        {R"({"version":true})", "version"},
        {R"({"admob_position_mediation_full_ids":{"pos1":3}})", "admob_position_mediation_full_ids.pos1"},
        {R"({"admob_position_mediation_full_ids":{"idPosition":{"ids":[1]}}})",
         "admob_position_mediation_full_ids.idPosition.ids[0]"},
        {R"({"mRecommendDictionary":{"Other":[]}})", "mRecommendDictionary.Other"},
        {R"({"mRecommendDictionary":{"Full":[{"isFull":1}]}})", "mRecommendDictionary.Full[0].isFull"},
        {"{\"recommend_json\":\"\xc3\x28\"}", ""},  // not UTF-8
    };
    for (const Case& c : cases) {
        const StoredFormResult r = AdConfigSerializer::Read(c.text);
        EXPECT_FALSE(r.ok()) << c.text;
        // Stops the test before the first element is read from a list that might be empty.
        ASSERT_FALSE(r.problems.empty()) << c.text;
        EXPECT_EQ(r.problems[0].key, c.key) << c.text;
    }
    // Every bad key is listed, not only the first.
    EXPECT_EQ(
        AdConfigSerializer::Read(R"({"ad_ctrl":{"ad_silent":"x","ad_retry_count":[]},"version":"1"})").problems.size(),
        3u);
}

// Null is accepted for a section but refused for a number, as the table above shows. A float is
// accepted if it is whole: 30.0 reads as 30, while 1.5 is refused.
TEST(StoredForm, NullSectionIsMissingAndAcceptedIntegralFloat) {
    const StoredFormResult r = AdConfigSerializer::Read(R"({"banner_ctrl":null,"ad_ctrl":{"ad_silent":30.0}})");
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.config->mBannerCtrl);
    EXPECT_EQ(r.config->mAdCtrl->adSilent, 30);
}

TEST(StoredForm, NullReportSwitchesReadAsTheDefaults) {
    // Without a switch block the helper filters nothing; a null one must not send every category.
    const StoredFormResult r = AdConfigSerializer::Read(R"({"log_ctrl":null})");
    ASSERT_TRUE(r.ok());
    // Unlike banner_ctrl, which stays missing after a null, this section is replaced by one with
    // default values.
    ASSERT_TRUE(r.config->mLogCtrl);
    EXPECT_TRUE(r.config->mLogCtrl->Equals(AdConfig::LogCtrl{}));
    EXPECT_EQ(r.config->mLogCtrl->adTotalChance, 0);
    EXPECT_EQ(r.config->mLogCtrl->adPosition, 1);
}

// The first write has to create the missing directories, the second has to replace an existing
// file. Reading version 4 shows that the new content has taken the place of the old.
TEST(StoredForm, WriteFileReplacesAtomically) {
    // The process id keeps test runs that share a temporary directory from touching each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("adconfig-" + std::to_string(::getpid()));
    const auto path = dir / "VelomarkAds" / "Data" / "android_config.json";
    AdConfig c;
    c.mVersion = 3;
    std::string error;
    ASSERT_TRUE(AdConfigSerializer::WriteFile(path, c, &error)) << error;
    c.mVersion = 4;
    ASSERT_TRUE(AdConfigSerializer::WriteFile(path, c, &error)) << error;
    const StoredFormResult r = AdConfigSerializer::ReadFile(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.config->mVersion, 4);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    // A missing file is a failed read, not a config made of defaults.
    EXPECT_FALSE(AdConfigSerializer::ReadFile(dir / "missing.json").ok());
    std::filesystem::remove_all(dir);
}

TEST(StoredForm, ShippedConfigurationEnablesEveryFormatOnSandboxUnits) {
    const StoredFormResult r = AdConfigSerializer::ReadFile(std::string(SINKHOLE_SOURCE_DIR) +
                                                            "/assets/VelomarkAds/Data/android_config.json");
    ASSERT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems[0].key + ": " + r.problems[0].message);
    EXPECT_TRUE(r.notes.empty());
    AdConfig c = *r.config;
    // The getters below return ids from idPosition, and ParseIds derives it from the pos1 texts.
    c.ParseIds();
    EXPECT_TRUE(c.mNgsCtrl->IsEnabled() && c.mVideoCtrl->IsEnabled() && c.mBannerCtrl->IsEnabled() &&
                c.mOpenAdsCtrl->IsEnabled() && c.mRewardFullCtrl->IsEnabled());
    for (const auto& ids : {c.GetAdmobFullAdIds(false), c.GetAdmobVideoAdIds(false), c.GetAdmobBannerAdIds(false),
                            c.GetAdmobOpenAdIds(false), c.GetAdmobRewardFullAdIds(false), c.GetAdmobFullAdIds(true)}) {
        ASSERT_TRUE(ids && !ids->empty());
        // With a start position of 0, rfind can match only at the beginning, so a result of 0
        // means that the id starts with "sandbox/".
        for (const auto& id : *ids) EXPECT_EQ(id.rfind("sandbox/", 0), 0u) << id;
    }
}

// ---- the command-line tool ----

namespace {
// Result of one run of the tool. status is the exit code, or -1 if the pipe could not be opened or
// the process did not exit normally; out holds standard output and error mixed.
struct ToolRun {
    int status;
    std::string out;
};
// Runs the tool through the shell and waits for it to end. args goes into the command line
// unquoted, so a path in it must not contain spaces or characters special to the shell.
ToolRun Tool(const std::string& args) {
    const std::string cmd = std::string(SINKHOLE_BINARY_DIR) + "/bin/sinkhole-adconfig " + args + " 2>&1";
    ToolRun run{-1, {}};
    // A null pipe means that no shell could be started. If only the tool is absent, the shell
    // itself reports it, with exit status 127.
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) run.out.append(buf, n);
    // pclose returns a wait status, not the exit code, so the code has to be extracted: on Linux
    // an exit with 1 arrives as 256. A process ended by a signal has no exit code and gives -1.
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}
// Being a std::string, it can be joined with literals by "+" on either side.
const std::string kSource = SINKHOLE_SOURCE_DIR;
}  // namespace

TEST(AdConfigTool, ChecksTheShippedFile) {
    const ToolRun r = Tool("check " + kSource + "/assets/VelomarkAds/Data/android_config.json");
    EXPECT_EQ(r.status, 0) << r.out;
    // The spaces belong to the expected text, so a change of the tool's column width makes this
    // check fail.
    EXPECT_NE(r.out.find("interstitial           enabled"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("version 1"), std::string::npos) << r.out;
}

TEST(AdConfigTool, ListsEveryProblemAndFails) {
    const auto path = std::filesystem::temp_directory_path() / ("adconfig-bad-" + std::to_string(::getpid()) + ".json");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the tool opens it. The write further down relies on the same and replaces this content.
    std::ofstream(path) << R"({"ad_ctrl":{"ad_silent":"x"},"ngs_ctrl":{"exe":1,"admob":1},"version":1.5})";
    const ToolRun r = Tool("check " + path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ad_ctrl.ad_silent"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("version"), std::string::npos) << r.out;
    std::ofstream(path) << R"({"ngs_ctrl":{"exe":1,"admob":1}})";
    EXPECT_EQ(Tool("check " + path.string()).status, 0);  // a warning only
    // The file enables a format but lists no ids for it. That is a warning with status 0 by
    // default, and --strict turns it into a failure with status 1.
    const ToolRun strict = Tool("check --strict " + path.string());
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.out.find("no live ad unit ids"), std::string::npos) << strict.out;
    std::filesystem::remove(path);
    EXPECT_EQ(Tool("check " + path.string()).status, 1);
    // Status 2 marks a wrong command, apart from the 1 used for a file that is bad or cannot be
    // read.
    EXPECT_EQ(Tool("frobnicate").status, 2);
}

TEST(AdConfigTool, ConvertsAServerAnswerToTheStoredForm) {
    const ToolRun r = Tool("from-server " + kSource + "/tests/adsdk/config/data/server_answer.json");
    ASSERT_EQ(r.status, 0) << r.out;
    // Tool mixes standard error into the output, so this also requires a successful conversion to
    // print nothing but the JSON.
    const StoredFormResult back = AdConfigSerializer::Read(r.out);
    ASSERT_TRUE(back.ok()) << r.out;
    EXPECT_EQ(back.config->mAdCtrl->adLoadDelay, 5);
    // The two forms are not interchangeable: a stored file has objects where the server form
    // expects texts, so the conversion refuses it.
    EXPECT_EQ(Tool("from-server " + kSource + "/assets/VelomarkAds/Data/android_config.json").status, 1);
}
