/*
 * Holds the ad configuration's behaviour: comparing sections, turning the written ad unit lists
 * into identifiers, and building the recommended-app lists. ParseIds has to run before the
 * identifier getters, which read the parsed form and not the text. The recommended apps are parsed
 * separately, from their own JSON text, into beans shared by the returned list, the dictionary and
 * the install check. A table of member pointers lets parsing and comparison loop over the same ten
 * identifier sets.
 */
#include "adsdk/config/AdConfig.h"

#include "adsdk/config/AdConfigJson.h"
#include "adsdk/utils/NativeUtil.h"
#include "adsdk/utils/Utf8.h"
#include "engine/services/Application.h"

namespace VelomarkAds {
namespace {

template <class T>
bool EqualsOptional(const std::optional<T>& a, const std::optional<T>& b) {
    // Two missing sections are equal; a missing one and a present one are not, even if the present
    // one holds only defaults.
    if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
    return a->Equals(*b);
}

// Returns a copy, or none if the set is missing or its text has not been parsed successfully.
std::optional<std::vector<std::string>> IdsOf(const std::optional<AdConfig::BaseAdIds>& set) {
    if (!set || !set->idPosition) return std::nullopt;
    return set->idPosition->ids;
}

// Gives one piece more than there are separators: "a;;b" yields "a", "" and "b", and an empty text
// yields a single empty piece.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(sep, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::string StoreLink(const std::string& appId) {
    const AdConfig::StoreLinkSettings& s = AdConfig::LinkSettings();
    const std::string p = s.packageName.empty() ? Application::identifier() : s.packageName;
    // The referrer is itself a web address with parameters, so its separators are percent-encoded
    // (%3F for ?, %3D for =, %26 for &). A plain & would end the referrer parameter early. The app
    // id, host and package name are inserted as they are.
    return "market://details?id=" + appId + "&referrer=http%3A%2F%2F" + s.referrerHost + "%3Futm_source%3D" + p +
           "%26utm_medium%3D" + p + "%26utm_campaign%3D" + p;
}

}  // namespace

bool AdConfig::AdCtrl::Equals(const AdCtrl& o) const {
    // Fields are listed by hand, so a new field must be added here too, or a change to it will go
    // unnoticed.
    return adLoadDelay == o.adLoadDelay && adMaxCacheCount == o.adMaxCacheCount && adSilent == o.adSilent &&
           adForChildrenEnable == o.adForChildrenEnable && adLoopIntervalTime == o.adLoopIntervalTime &&
           adRequestTimeOut == o.adRequestTimeOut && adRetryCount == o.adRetryCount &&
           adRequestMinInterval == o.adRequestMinInterval && bannerSwitchTime == o.bannerSwitchTime &&
           bannerAutoRefreshMaxWaiteTime == o.bannerAutoRefreshMaxWaiteTime;
}

bool AdConfig::RecommendCtrl::Equals(const RecommendCtrl& o) const {
    return exe == o.exe && enable == o.enable && showRandom == o.showRandom;
}

bool AdConfig::AdCountCtl::Equals(const AdCountCtl& o) const {
    return exe == o.exe && fullAdCount == o.fullAdCount && fullAdInterval == o.fullAdInterval &&
           recommendAdInterval == o.recommendAdInterval;
}

bool AdConfig::LogCtrl::Equals(const LogCtrl& o) const {
    // testMode is compared as well, so switching test mode alone makes two configurations differ.
    return adConfig == o.adConfig && adError == o.adError && adRequest == o.adRequest && adClick == o.adClick &&
           adLoaded == o.adLoaded && adImpression == o.adImpression && referError == o.referError &&
           testMode == o.testMode && adPosition == o.adPosition && adPositionFull == o.adPositionFull &&
           adPositionVideo == o.adPositionVideo && adStatistics == o.adStatistics && adTotalChance == o.adTotalChance &&
           adTotalImpression == o.adTotalImpression && adInitStatus == o.adInitStatus &&
           adNetWorkStatus == o.adNetWorkStatus && adCustomErrorStatus == o.adCustomErrorStatus;
}

// ParsePosIds trims pos1 in place, so a parsed set and an unparsed one can differ by outer spaces
// alone. Compare configurations in the same state.
bool AdConfig::BaseAdIds::Equals(const BaseAdIds& o) const { return count == o.count && pos1 == o.pos1; }

void AdConfig::BaseAdIds::ParsePosIds() {
    if (!pos1 || pos1->empty()) return;
    // The trimmed text is kept even if one of the checks below then rejects it.
    pos1 = std::string(Utf8::Trim(*pos1));
    if (pos1->empty() || pos1->find(',') == std::string::npos) return;
    const std::vector<std::string> parts = Split(*pos1, ',');
    // Exactly one comma is accepted. "A;B,name" splits into "A;B" and "name" and gives the ids A
    // and B; "A,B,name" has three parts and is rejected.
    if (parts.size() != 2) return;
    IdPosition position;
    position.name = parts[1];
    if (parts[0].find(';') == std::string::npos) {
        position.ids.push_back(parts[0]);
    } else {
        position.ids = Split(parts[0], ';');  // empty pieces kept, pieces not trimmed
    }
    idPosition = std::move(position);
}

AdConfig::StoreLinkSettings& AdConfig::LinkSettings() {
    // Built on first use and shared by the whole program. StoreLink reads it on each call, so a
    // change affects only links built afterwards.
    static StoreLinkSettings settings;
    return settings;
}

bool AdConfig::InstallCheck::Step() {
    if (mNext < mList.size()) {
        // The bean is shared, so the result also shows in the dictionary's lists. For two apps
        // Step returns true, then false; for an empty list it returns false at once without a
        // query.
        RecommendBean& bean = *mList[mNext++];
        bean.isInstall = NativeUtil::Install(bean.appId);
    }
    return !Done();
}

// An optional starts out as none, so a new section needs its own entry here to exist in a fresh
// configuration. mRecommendJson is left as none, and the identifier sets have no parsed form yet.
AdConfig::AdConfig()
    : mAdCtrl(AdCtrl{}),
      mBannerCtrl(BannerCtrl{}),
      mNgsCtrl(NgsCtrl{}),
      mVideoCtrl(VideoCtrl{}),
      mRecommendCtrl(RecommendCtrl{}),
      mOpenAdsCtrl(OpenAdsCtrl{}),
      mRewardFullCtrl(RewardFullCtrl{}),
      mAdCountCtl(AdCountCtl{}),
      mLogCtrl(LogCtrl{}),
      mAdmobPositionFullIds(BaseAdIds{}),
      mAdmobPositionVideoIds(BaseAdIds{}),
      mAdmobPositionBannerIds(BaseAdIds{}),
      mAdmobPositionOpenAdIds(BaseAdIds{}),
      mAdmobPositionRewardFullAdIds(BaseAdIds{}),
      mAdmobPositionFullIdsTest(BaseAdIds{}),
      mAdmobPositionVideoIdsTest(BaseAdIds{}),
      mAdmobPositionBannerIdsTest(BaseAdIds{}),
      mAdmobPositionOpenAdIdsTest(BaseAdIds{}),
      mAdmobPositionRewardFullAdIdsTest(BaseAdIds{}) {}

const std::vector<AdConfig::IdsSlot>& AdConfig::IdsSlots() {
    // ParseIds and Equals both walk this table, so a set without an entry here would be neither
    // parsed nor compared.
    static const std::vector<IdsSlot> slots = {
        {"admob_position_mediation_full_ids", &AdConfig::mAdmobPositionFullIds},
        {"admob_position_mediation_video_ids", &AdConfig::mAdmobPositionVideoIds},
        {"admob_position_mediation_banner_ids", &AdConfig::mAdmobPositionBannerIds},
        {"admob_position_mediation_openad_ids", &AdConfig::mAdmobPositionOpenAdIds},
        {"admob_position_mediation_reward_full_ids", &AdConfig::mAdmobPositionRewardFullAdIds},
        {"admob_position_mediation_full_ids_test", &AdConfig::mAdmobPositionFullIdsTest},
        {"admob_position_mediation_video_ids_test", &AdConfig::mAdmobPositionVideoIdsTest},
        {"admob_position_mediation_banner_ids_test", &AdConfig::mAdmobPositionBannerIdsTest},
        {"admob_position_mediation_openad_ids_test", &AdConfig::mAdmobPositionOpenAdIdsTest},
        {"admob_position_mediation_reward_full_ids_test", &AdConfig::mAdmobPositionRewardFullAdIdsTest},
    };
    return slots;
}

void AdConfig::ParseIds() {
    for (const IdsSlot& slot : IdsSlots()) {
        // A set that was nulled out is skipped and stays missing.
        if (auto& set = this->*slot.member) set->ParsePosIds();
    }
}

AdConfig::RecommendList AdConfig::ParseRecommendList() {
    // No text, an empty text and a JSON null all mean no apps and are not errors.
    if (!mRecommendJson || mRecommendJson->empty()) return {};
    ConfigJson::Json doc;
    try {
        doc = ConfigJson::Json::parse(*mRecommendJson);
    } catch (const nlohmann::json::exception& e) {
        // Rethrown as AdConfigError so that callers handle one type for syntax errors, a wrong
        // outer type and bad entries alike.
        throw AdConfigError(std::string("recommend_json: not valid JSON: ") + e.what());
    }
    if (doc.is_null()) return {};
    if (!doc.is_array())
        throw AdConfigError("recommend_json: expected an array of apps, found " + ConfigJson::Describe(doc));
    RecommendList list;
    std::vector<ConfigJson::Problem> problems;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        auto bean = std::make_shared<RecommendBean>();
        ConfigJson::ReadBean(doc[i], "recommend_json[" + std::to_string(i) + "]", *bean, problems);
        list.push_back(std::move(bean));
    }
    // Thrown before the dictionary is touched, so one bad entry rejects the whole list and leaves
    // earlier contents in place. Only the first problem is reported.
    if (!problems.empty()) throw AdConfigError(problems.front().key + ": " + problems.front().message);
    for (const auto& bean : list) {
        if (bean->linkUrl.empty()) bean->linkUrl = StoreLink(bean->appId);
        // The dictionary is appended to, not cleared, so parsing the same text twice lists its
        // apps twice. An app with both flags goes into both lists as the same object; one with
        // neither flag is only in the returned list.
        if (bean->isFull) mRecommendDictionary[RecommendType::Full].push_back(bean);
        if (bean->isUnity) mRecommendDictionary[RecommendType::Custom].push_back(bean);
    }
    return list;
}

std::optional<std::vector<std::string>> AdConfig::GetAdmobFullAdIds(bool isTest) const {
    return IdsOf(isTest ? mAdmobPositionFullIdsTest : mAdmobPositionFullIds);
}
std::optional<std::vector<std::string>> AdConfig::GetAdmobVideoAdIds(bool isTest) const {
    return IdsOf(isTest ? mAdmobPositionVideoIdsTest : mAdmobPositionVideoIds);
}
std::optional<std::vector<std::string>> AdConfig::GetAdmobBannerAdIds(bool isTest) const {
    return IdsOf(isTest ? mAdmobPositionBannerIdsTest : mAdmobPositionBannerIds);
}
std::optional<std::vector<std::string>> AdConfig::GetAdmobOpenAdIds(bool isTest) const {
    return IdsOf(isTest ? mAdmobPositionOpenAdIdsTest : mAdmobPositionOpenAdIds);
}
std::optional<std::vector<std::string>> AdConfig::GetAdmobRewardFullAdIds(bool isTest) const {
    return IdsOf(isTest ? mAdmobPositionRewardFullAdIdsTest : mAdmobPositionRewardFullAdIds);
}

bool AdConfig::Equals(const AdConfig& o) const {
    if (!EqualsOptional(mAdCtrl, o.mAdCtrl) || !EqualsOptional(mBannerCtrl, o.mBannerCtrl) ||
        !EqualsOptional(mNgsCtrl, o.mNgsCtrl) || !EqualsOptional(mVideoCtrl, o.mVideoCtrl) ||
        !EqualsOptional(mRecommendCtrl, o.mRecommendCtrl) || !EqualsOptional(mOpenAdsCtrl, o.mOpenAdsCtrl) ||
        !EqualsOptional(mAdCountCtl, o.mAdCountCtl) || !EqualsOptional(mLogCtrl, o.mLogCtrl))
        return false;
    for (const IdsSlot& slot : IdsSlots()) {
        if (!EqualsOptional(this->*slot.member, o.*slot.member)) return false;
    }
    // The app list is compared as text, so a change of spacing counts as a difference. None and an
    // empty text also differ here, although both parse to no apps.
    return EqualsOptional(mRewardFullCtrl, o.mRewardFullCtrl) && mRecommendJson == o.mRecommendJson;
}

}  // namespace VelomarkAds

namespace VelomarkAds {

void AdConfig::ParseRecommendJson(const InstallCheckHost& host) {
    RecommendList list = ParseRecommendList();
    // An empty std::function would throw when called, hence the test. The host takes over the
    // list, while the dictionary keeps its own shared pointers to the flagged apps.
    if (!list.empty() && host) host(std::move(list));
}

}  // namespace VelomarkAds
