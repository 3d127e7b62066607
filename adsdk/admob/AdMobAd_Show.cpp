// Showing, written once for the full-screen formats: the loaded checks, the show call, and every
// event of a showing (opened, clicked, closed, failed to show, reward earned, paid) turned into
// listener calls, analytics and, on close, the reload of the format. Also GetAdType.

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "adsdk/admob/AdMobAd.h"
#include "adsdk/admob/AdMobAdInternal.h"
#include "platform/ads/AdValue.h"

namespace VelomarkAds {

namespace Sdk = SandboxAds;
using admob_detail::RecordHandled;

namespace {

// Walks the list in its stored order and takes the first record that both has an ad object and is
// in the loaded state. With idle, loaded, loaded it sets index to 1. On a null result index is
// left as it was. Callers use the index to fetch the shared pointer, since at gives only a
// borrowed one.
const AdUnitRecord* FirstLoaded(const AdMobAd& adapter, const AdFormatRow& row, std::size_t& index) {
    for (std::size_t i = 0; i < row.port->size(adapter); ++i) {
        const AdUnitRecord* r = row.port->at(adapter, i);
        if (r->HasAd() && r->IsLoaded()) {
            index = i;
            return r;
        }
    }
    return nullptr;
}

}  // namespace

// ---- loaded checks -------------------------------------------------------------------------------

bool AdMobAd::IsFullAdLoaded(const AdmobFullClazzAd* c) { return c != nullptr && c->mFullAd && c->IsLoaded(); }
// These static checks accept null and ask for both the typed ad object and the loaded state, since
// KeepAd can leave an object in an idle record.
bool AdMobAd::IsRewardVideoLoaded(const AdmobVideoClazzAd* c) {
    return c != nullptr && c->mRewardedAd && c->IsLoaded();
}
bool AdMobAd::IsBannerLoaded(const AdmobBannerClazzAd* c) { return c != nullptr && c->mBannerView && c->IsLoaded(); }
bool AdMobAd::IsOpenAdLoaded(const AdmobOpenClazzAd* c) { return c != nullptr && c->mOpenAd && c->IsLoaded(); }
bool AdMobAd::IsRewardFullLoaded(const AdmobRewardFullClazzAd* c) {
    return c != nullptr && c->mRewardedFullAd && c->IsLoaded();
}

bool AdMobAd::AnyLoaded(const AdFormatRow& row) const {
    // Only the yes or no matters here; the index is a required output and is dropped.
    std::size_t index = 0;
    return FirstLoaded(*this, row, index) != nullptr;
}

bool AdMobAd::IsFullAdLoaded() const { return AnyLoaded(kFullRow); }
// Rewarded, banner and rewarded interstitial checks also need the SDK's initialisation to have
// succeeded; the interstitial and app-open checks rest on the records alone.
bool AdMobAd::IsRewardVideoLoaded() const { return mSdkInitSuccess && AnyLoaded(kVideoRow); }
bool AdMobAd::IsBannerLoaded() const { return mSdkInitSuccess && AnyLoaded(kBannerRow); }
bool AdMobAd::IsOpenAdLoaded() const { return AnyLoaded(kOpenRow); }
bool AdMobAd::IsRewardFullLoaded() const { return mSdkInitSuccess && AnyLoaded(kRewardFullRow); }
// Looks only at records of the given position, and BuildRecord gives new ones position 0. A
// position without a record simply answers false.
bool AdMobAd::IsFullAdLoaded(int position) const {
    return std::any_of(mFullIds.begin(), mFullIds.end(),
                       [position](const auto& r) { return r->mPosition == position && IsFullAdLoaded(r.get()); });
}

// Guards the rule of one full-screen ad at a time across all formats. Banners are skipped, as they
// may stay visible beside a full-screen ad.
bool AdMobAd::IsFullScreenAdShowing() const {
    for (const AdFormatRow* row : kBuildOrder) {
        if (!row->fullScreen) continue;
        for (std::size_t i = 0; i < row->port->size(*this); ++i)
            if (row->port->at(*this, i)->IsShowing()) return true;
    }
    // A rebuild can take a record out of its list while its ad is on screen. Without this second
    // walk such a showing would go unnoticed and another could start over it. The links are weak,
    // so expired ones are passed over.
    for (const AsideRecord& aside : mAsideRecords) {
        if (auto record = aside.record.lock(); record && aside.row->fullScreen && record->IsShowing()) return true;
    }
    return false;
}

// ---- show calls ----------------------------------------------------------------------------------

void AdMobAd::ShowFullAd(const std::string& fullName) { ShowFirstLoaded(kFullRow, fullName); }
// Shows by format and name; if nothing is loaded, the call ends silently, without a close or a
// cancelled reward.
void AdMobAd::ShowRewardVideo(const std::string& videoName) { ShowFirstLoaded(kVideoRow, videoName); }
void AdMobAd::ShowOpenAd(const std::string& openName) { ShowFirstLoaded(kOpenRow, openName); }
void AdMobAd::ShowRewardFull(const std::string& rewardFullName) { ShowFirstLoaded(kRewardFullRow, rewardFullName); }

// Shows the caller's own record, not the first loaded one. A null pointer is ignored, while a
// record that cannot be shown is answered as a refused showing.
void AdMobAd::ShowFullAd(const std::shared_ptr<AdmobFullClazzAd>& clazzAd, const std::string& fullName) {
    ShowRecord(kFullRow, clazzAd, fullName);
}
void AdMobAd::ShowRewardVideo(const std::shared_ptr<AdmobVideoClazzAd>& clazzAd, const std::string& videoName) {
    ShowRecord(kVideoRow, clazzAd, videoName);
}
void AdMobAd::ShowOpenAd(const std::shared_ptr<AdmobOpenClazzAd>& clazzAd, const std::string& openName) {
    ShowRecord(kOpenRow, clazzAd, openName);
}
void AdMobAd::ShowRewardFull(const std::shared_ptr<AdmobRewardFullClazzAd>& clazzAd,
                             const std::string& rewardFullName) {
    ShowRecord(kRewardFullRow, clazzAd, rewardFullName);
}

void AdMobAd::ShowFirstLoaded(const AdFormatRow& row, const std::string& name) {
    std::size_t index = 0;
    if (FirstLoaded(*this, row, index) != nullptr) ShowRecord(row, row.port->shared(*this, index), name);
}

// Common path of every full-screen showing. After the null check, each outcome is either a started
// show, whose end comes later through the events, or an immediate answer by AnswerShowRefused.
void AdMobAd::ShowRecord(const AdFormatRow& row, const std::shared_ptr<AdUnitRecord>& record, const std::string& name) {
    if (!record) return;
    // Kept on the adapter per format, because the open and click events that follow read it for
    // their analytics labels.
    this->*row.placementName = name;
    if (IsFullScreenAdShowing()) {
        // One full-screen ad at a time: this showing cannot start.
        DebugText(std::string(row.failedShowText) + "another full-screen ad is on screen");
        AnswerShowRefused(row, *record);
        return;
    }
    // The record links its request weakly; the local pointer keeps it alive through the show call
    // and the catch block.
    std::shared_ptr<AdUnitRequest> request = record->mLatestRequest.lock();
    try {
        if (!record->HasAd() || !request) throw std::logic_error("record without a loaded ad");
        // A request can be shown again after a failed show, so the flags of the previous attempt
        // are cleared. paidReported stays, because it belongs to the ad and not to one showing.
        request->opened = false;
        request->closed = false;
        request->outcomeReported = false;
        // Set before the show call, because EndShowing ignores a record that is not showing; an
        // end handled too early would leave the record marked as on screen.
        ChangeState(row, *record, AdUnitState::Showing);
        row.port->show(*this, request);
    } catch (...) {
        // Undoes the state only if the failure came after the change to Showing; a missing ad or
        // request throws before it and leaves nothing to undo. An interstitial goes back to
        // Loaded, a rewarded ad to Idle.
        if (record->IsShowing()) EndShowing(*request, !row.rewarded);
        AnswerShowRefused(row, *record);
    }
}

// A showing that cannot start is answered with a close (and, rewarded, no reward).
void AdMobAd::AnswerShowRefused(const AdFormatRow& row, AdUnitRecord& record) {
    // No response is passed, so a format without a fixed type is answered with the plain AdMob
    // type, for example AdmobRewardVideo for FormatVideo.
    const AdType adType = row.fixedType != nullptr ? *row.fixedType : GetAdType(std::nullopt, row.format);
    if (mAdStateListener) mAdStateListener->CallAdClosed(adType, record.mId, record.mPosition);
    if (row.rewarded && mRewardListener) mRewardListener->CallRewardCancel();
}

// ---- events of a showing ---------------------------------------------------------------------------

void AdMobAd::OnAdOpening(AdUnitRequest& request) {
    // Drops a repeated open and one that trails the close or a failed show, so the listener never
    // hears an open after the end.
    if (request.opened || request.closed) return;
    request.opened = true;
    const AdFormatRow& row = *request.row;
    AdUnitRecord& record = *request.record;
    try {
        const AdType adType = TypeOf(row, record);
        // Formats with a fixed type leave the record's stored type alone here.
        if (row.fixedType == nullptr) record.mAdType = adType;
        if (mAdStateListener) mAdStateListener->CallAdOpen(adType, record.mId, record.mPosition);
        Report("ADSDK_广告位_显示", adType.ToString(), record.mId);
        Report("ADSDK_广告位", record.mId, row.showLabel);
        // The member access binds tighter than the plus, so the prefix is joined to the placement
        // name stored by ShowRecord.
        Report(row.placementCategory, "显示_" + this->*row.placementName, record.mId);
    } catch (...) {
        // The listener is foreign code: its exception is reported and stops here. The opened flag
        // stays set, so the event is not handled a second time.
        RecordHandled(row, "Opening");
    }
}

void AdMobAd::OnAdClick(AdUnitRequest& request) {
    const AdFormatRow& row = *request.row;
    AdUnitRecord& record = *request.record;
    if (request.closed && &row != &kBannerRow) return;  // a click that trails the close belongs to no showing
    try {
        const AdType adType = TypeOf(row, record);
        record.mAdType = adType;
        // A banner has no placement name from ShowRecord, so its clicks are reported by type and
        // id alone, and each one counts in analytics.
        if (&row == &kBannerRow) {
            Report("ADSDK_广告位_点击", adType.ToString(), record.mId);
            if (mAdStateListener) mAdStateListener->CallAdClick(adType, record.mId, record.mPosition);
            return;
        }
        // The listener hears every click; analytics only the first of each loaded ad.
        if (mAdStateListener) mAdStateListener->CallAdClick(adType, record.mId, record.mPosition);
        // Two taps during one showing give two listener calls but one pair of analytics reports;
        // OnAdClosed clears the flag for the next ad.
        if (!record.mClicked) {
            record.mClicked = true;
            Report("ADSDK_广告位_点击", adType.ToString(), record.mId);
            Report(row.placementCategory, "点击_" + this->*row.placementName, record.mId);
        }
    } catch (...) {
        RecordHandled(row, "Click");
    }
}

// Ends a showing in a fixed order: state first, then the listener's close, then a cancelled reward
// if none was earned, then the next load.
void AdMobAd::OnAdClosed(AdUnitRequest& request) {
    // OnAdFailedToShow sets this flag too, so a close that follows a failed show is ignored.
    if (request.closed) return;
    request.closed = true;
    const AdFormatRow& row = *request.row;
    AdUnitRecord& record = *request.record;
    AdLoadState& state = *(this->*row.loadState);
    // The count goes down once, whatever follows.
    EndShowing(request, false);
    // Done outside the try block, so the index is back at 0 even if a listener throws, and
    // DispatchLoad below starts from there.
    state.mCurrentRequestIndex = 0;
    try {
        DebugText(row.closeText);
        record.mClicked = false;
        const AdType adType = TypeOf(row, record);
        if (row.fixedType == nullptr) record.mAdType = adType;
        if (mAdStateListener) mAdStateListener->CallAdClosed(adType, record.mId, record.mPosition);
        // A reward before the close has already set the flag, so only the close is passed on. A
        // close without a reward gives the close and then the cancel.
        if (row.rewarded && !request.outcomeReported) {
            // Set before the call: if the listener throws, the catch block sees the outcome as
            // given and does not cancel twice.
            request.outcomeReported = true;
            if (mRewardListener) mRewardListener->CallRewardCancel();
        }
        DispatchLoad(row);
    } catch (...) {
        RecordHandled(row, "Closed");
        record.mClicked = false;
        // Reached with the flag unset when something before the cancel threw, such as the close
        // listener. Whoever waits for the reward still gets an answer. The inner try keeps a
        // second exception from leaving the handler.
        if (row.rewarded && !request.outcomeReported) {
            request.outcomeReported = true;
            try {
                if (mRewardListener) mRewardListener->CallRewardCancel();
            } catch (...) {
                RecordHandled(row, "Closed");
            }
        }
    }
}

// Turns a failed show into the same answers as a close. The message is logged even when the event
// is then ignored, and no reload is started from here.
void AdMobAd::OnAdFailedToShow(AdUnitRequest& request, const std::string& message) {
    const AdFormatRow& row = *request.row;
    AdUnitRecord& record = *request.record;
    DebugText(row.failedShowText + message);
    // The showing never started: whoever waits for its end must hear it (a close, and for the
    // rewarded formats no reward), once.
    if (request.opened || request.closed) return;
    request.closed = true;
    // An interstitial or app-open ad can be shown again; a rewarded one cannot.
    EndShowing(request, !row.rewarded);
    try {
        // The response is read from the record's ad, so a mediated ad keeps its own type in the
        // close, unlike in AnswerShowRefused.
        const AdType adType = row.fixedType != nullptr ? *row.fixedType : GetAdType(record.AdResponse(), row.format);
        if (&row == &kOpenRow) record.mAdType = adType;
        if (mAdStateListener) mAdStateListener->CallAdClosed(adType, record.mId, record.mPosition);
        if (row.rewarded && !request.outcomeReported) {
            request.outcomeReported = true;
            if (mRewardListener) mRewardListener->CallRewardCancel();
        }
    } catch (...) {
        RecordHandled(row, "FailedToShow");
    }
}

void AdMobAd::OnAdReward(AdUnitRequest& request) {
    // One outcome per showing: a reward after the close (or a second one) is not passed on.
    if (request.outcomeReported || request.closed) return;
    // Set before the listener runs, so the close that follows does not report a cancel as well.
    request.outcomeReported = true;
    request.record->mRewarded = true;
    if (mRewardListener) mRewardListener->CallReward();
}

void AdMobAd::OnAdPaid(AdUnitRequest& request, const Sdk::AdValueEventArgs& value) {
    const AdFormatRow& row = *request.row;
    AdUnitRecord& record = *request.record;
    // The ad's impression is paid once; a repeated event reports nothing.
    if (request.paidReported) return;
    try {
        const AdType adType = TypeOf(row, record);
        // An event without a value returns before the flag is set, so a later one that carries a
        // value can still be reported.
        if (!value.adValue) return;
        request.paidReported = true;
        const Sdk::AdValue& v = *value.adValue;
        const std::string precision(Sdk::PrecisionName(v.Precision()));
        const std::string typeText = adType.ToString();
        // Micros are millionths of the currency unit: a value of 12500 with currency USD is 0.0125
        // dollars. The number is passed on unconverted, which avoids rounding.
        DebugText(std::string(row.paidPrefix) + "received with ad value (in micros):" + std::to_string(v.Value()) +
                  ", precision: " + precision + ", currency:" + v.CurrencyCode() + " from ad network adapter" +
                  typeText);
        Report("ADSDK_广告价值", record.mId,
               "value_" + std::to_string(v.Value()) + " precision_" + precision + " currency_" + v.CurrencyCode() +
                   " adType_" + typeText);
    } catch (...) {
        RecordHandled(row, "Paid");
    }
}

// The single way out of the Showing state for closes, failed shows and failed show calls. A
// release here clears handlers that own the request, but the caller's queued work or local pointer
// still holds it, so both references stay valid.
void AdMobAd::EndShowing(AdUnitRequest& request, bool stillLoaded) {
    const AdFormatRow& row = *request.row;
    AdUnitRecord& record = *request.record;
    // A second end for the same showing finds another state and changes nothing.
    if (!record.IsShowing()) return;
    ChangeState(row, record, stillLoaded ? AdUnitState::Loaded : AdUnitState::Idle);
    // A rebuild left it out while it was on screen: now it can go.
    if (!InList(row, record)) ReleaseRecord(row, record);
}

// ---- ad type of a response -----------------------------------------------------------------------

AdType AdMobAd::GetAdType(const std::optional<Sdk::ResponseInfo>& responseInfo, AdFormat adFormat) const {
    // Tells which network filled the ad from the adapter class name in the response; without a
    // response, or with a name that matches neither search, the AdMob type of the format is given.
    if (responseInfo) {
        if (mAppHelper != nullptr) mAppHelper->AdapterDebugLog("responseInfo->" + responseInfo->ToString());
        std::string name = responseInfo->GetMediationAdapterClassName();
        // Lower-casing makes the searches below independent of case. The unsigned char parameter
        // matters: tolower is undefined for negative char values.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Tested first, so a name containing both words counts as Facebook.
        if (!name.empty() && name.find("facebook") != std::string::npos) {
            switch (adFormat.mValue) {
                case AdFormat::FormatFull: return AdType::FacebookFull;
                case AdFormat::FormatBanner: return AdType::FacebookBanner;
                case AdFormat::FormatVideo: return AdType::FacebookRewardVideo;
                case AdFormat::FormatOpenAd: return AdType::FacebookOpenAd;
                case AdFormat::FormatRewardFull: return AdType::FacebookRewardFull;
                // An unlisted format leaves the switch and reaches the last one, which throws.
                default: break;
            }
        } else if (!name.empty() && name.find("unity") != std::string::npos) {
            switch (adFormat.mValue) {
                case AdFormat::FormatFull: return AdType::UnityFull;
                case AdFormat::FormatBanner: return AdType::UnityBanner;
                case AdFormat::FormatVideo: return AdType::UnityRewardVideo;
                case AdFormat::FormatOpenAd: return AdType::UnityOpenAd;
                case AdFormat::FormatRewardFull: return AdType::UnityRewardFull;
                default: break;
            }
        }
    }
    switch (adFormat.mValue) {
        case AdFormat::FormatFull: return AdType::AdmobFull;
        case AdFormat::FormatBanner: return AdType::AdmobBanner;
        case AdFormat::FormatVideo: return AdType::AdmobRewardVideo;
        case AdFormat::FormatOpenAd: return AdType::AdmobOpenAd;
        case AdFormat::FormatRewardFull: return AdType::AdmobRewardFull;
        // A new format needs a case here as well as in both switches above. The event handlers
        // call this inside their try blocks, so there the exception ends as a recorded one.
        default: throw std::out_of_range("adFormat");
    }
}

}  // namespace VelomarkAds
