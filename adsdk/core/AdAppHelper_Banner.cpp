// The banner slot: show, hide, rotation after bannerSwitchTime, the backup banner and the
// empty show. Main thread only.

#include <string>

#include "adsdk/admob/AdmobBannerClazzAd.h"
#include "adsdk/api/LogUtil.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/utils/TimeUtil.h"
#include "platform/ads/BannerView.h"

namespace VelomarkAds {

namespace {

// Label for the log lines only: the handle of the record's view as text, or an empty string when
// there is no record or no view.
std::string Hash(const std::shared_ptr<AdmobBannerClazzAd>& record) {
    if (!record || !record->mBannerView) return "";
    return std::to_string(record->mBannerView->Handle());
}

// Compares the views, not the records, so two separate records holding the same view count as the
// same. A null record matches nothing, not even another null; two records without a view do match.
bool SameView(const std::shared_ptr<AdmobBannerClazzAd>& a, const std::shared_ptr<AdmobBannerClazzAd>& b) {
    return a && b && a->mBannerView == b->mBannerView;
}

// Relies on the recorded position agreeing with the view's: when they are equal the view is not
// touched. Without a view the new position is still recorded.
void MoveTo(AdmobBannerClazzAd& record, SandboxAds::AdPosition position) {
    if (record.mAdPosition == position) return;
    record.mAdPosition = position;
    if (record.mBannerView) record.mBannerView->SetPosition(position);
}

// Without a control section in the config, the default member value of a fresh AdCtrl applies, so
// callers get a number either way.
std::int64_t SwitchTime(const AdConfig& config) {
    return config.mAdCtrl ? config.mAdCtrl->bannerSwitchTime : AdConfig::AdCtrl{}.bannerSwitchTime;
}

}  // namespace

bool BannerContainer::GetIsShowing() const { return mClazzAd && mClazzAd->mIsShowing; }

// With a record in the slot, either value ends the empty show, because the slot then belongs to
// that record. Without a record nothing changes, and a running empty show goes on.
void BannerContainer::SetIsShowing(bool value) {
    if (!mClazzAd) return;
    mEmptyShow = false;
    mClazzAd->mIsShowing = value;
}

// The slot shows an ad: a record flagged as showing that has a banner view.
static bool ShowsAd(const BannerContainer& container) {
    return container.GetIsShowing() && container.mClazzAd->mBannerView != nullptr;
}

// Also true during an empty show, when no ad is visible. Code that needs a real ad on screen must
// ask IsBannerShowingWithAd.
bool AdAppHelper::IsBannerShowing() {
    return mBannerContainer && (ShowsAd(*mBannerContainer) || mBannerContainer->mEmptyShow);
}

bool AdAppHelper::IsBannerShowingWithAd() { return mBannerContainer && ShowsAd(*mBannerContainer); }

bool AdAppHelper::IsBannerShowingWithEmpty() const { return mBannerContainer && mBannerContainer->mEmptyShow; }

bool AdAppHelper::IsBannerLoaded() const { return mIsInited && mAdMobAd && mAdMobAd->IsBannerLoaded(); }

// Needs a non-null backup. Slot and backup then point to the same record. The record goes in first
// because SetIsShowing acts on whatever the slot holds. The view itself is not shown here; the
// caller does that afterwards.
void AdAppHelper::PutBackupInSlot(SandboxAds::AdPosition position) {
    BannerContainer& slot = *mBannerContainer;
    slot.mClazzAd = mBackupAdmobBannerClazzAd;
    slot.mLastActiveTime = TimeUtil::GetMonotonicTimeInMills();
    slot.SetIsShowing(true);
    MoveTo(*slot.mClazzAd, position);
}

void AdAppHelper::ShowBanner(std::optional<SandboxAds::AdPosition> adPosition) {
    // Set ahead of the guards, so the request is noted even when the helper is not ready and the
    // call ends on the next line.
    mBannerCallShowing = true;
    if (!mIsInited || !mBannerContainer) return;
    BannerContainer& slot = *mBannerContainer;
    const SandboxAds::AdPosition position = adPosition.value_or(mAdPosition);
    const std::int64_t now = TimeUtil::GetMonotonicTimeInMills();
    const std::int64_t switchTime = SwitchTime(mAdConfig);

    // Within the switch time the banner on screen only moves.
    if (now - slot.mLastActiveTime < switchTime && ShowsAd(slot)) {
        // With a switch time of 30000 and a banner activated at 100000, a call at 110000 ends here
        // and logs 20000 left; a call at 130000 goes on to look for a new banner.
        MoveTo(*slot.mClazzAd, position);
        DebugLog("测试banner：未到切换banner时间：" + std::to_string(slot.mLastActiveTime + switchTime - now));
        return;
    }

    std::shared_ptr<AdmobBannerClazzAd> fresh = mAdMobAd ? mAdMobAd->GetLoadedAdmobBannerClazzAd() : nullptr;
    if (fresh) {
        DebugLog("测试banner：取到一个新的请求好的banner,新banner对象:" + Hash(fresh) +
                 "  旧banner对象:" + Hash(slot.mClazzAd));
        // The outgoing view is torn down only if it differs from the new one; otherwise the view
        // about to be shown would be destroyed.
        if (slot.mClazzAd && !SameView(slot.mClazzAd, fresh)) {
            DebugLog("测试banner：将旧的banner销毁，开始");
            slot.mClazzAd->mIsShowing = false;
            slot.mClazzAd->SetState(AdUnitState::Idle);
            if (slot.mClazzAd->mBannerView) {
                slot.mClazzAd->mBannerView->Hide();
                slot.mClazzAd->mBannerView->Destroy();
            }
            slot.mClazzAd = nullptr;
            DebugLog("测试banner：将旧的banner销毁，结束");
        }
        // The slot and the backup keep the clone, while the original goes back to the adapter
        // below to load its next banner. The clone must therefore be taken before that call.
        std::shared_ptr<AdmobBannerClazzAd> clone = fresh->Clone();
        DebugLog("测试banner：备份一个准备好的banner,对象:" + Hash(clone));
        if (mBackupAdmobBannerClazzAd && !SameView(mBackupAdmobBannerClazzAd, clone)) {
            DebugLog("测试banner：将旧的备份banner销毁，开始");
            if (mBackupAdmobBannerClazzAd->mBannerView) mBackupAdmobBannerClazzAd->mBannerView->Destroy();
            mBackupAdmobBannerClazzAd->SetState(AdUnitState::Idle);
            DebugLog("测试banner：将旧的备份banner销毁，结束");
        }
        mBackupAdmobBannerClazzAd = clone;
        DebugLog("测试banner：对显示的banner进行重新请求");
        mAdMobAd->LoadNewBannerWhenBannerShow(fresh);

        PutBackupInSlot(position);
        DebugLog("测试banner：显示 banner广告，开始");
        if (slot.mClazzAd->mBannerView) slot.mClazzAd->mBannerView->Show();
        DebugLog("测试banner：显示 banner广告，结束");
        return;
    }

    DebugLog("测试banner：没有取到一个新的请求好的banner");
    // An old banner stays up past its switch time rather than leaving a gap. Its active time is
    // not renewed, so AutoRefreshBanner may replace it as soon as another one is loaded.
    if (ShowsAd(slot)) return;

    if (mBackupAdmobBannerClazzAd && mBackupAdmobBannerClazzAd->mBannerView) {
        DebugLog("测试banner：使用备份的banner(最后一次显示成功的)");
        // After HideBanner the slot usually still holds the backup record itself; the views then
        // match, nothing is destroyed, and the hidden banner is simply shown again.
        if (slot.mClazzAd && !SameView(slot.mClazzAd, mBackupAdmobBannerClazzAd)) {
            DebugLog("测试banner：将旧的备份banner销毁，开始");
            slot.mClazzAd->mIsShowing = false;
            slot.mClazzAd->SetState(AdUnitState::Idle);
            if (slot.mClazzAd->mBannerView) slot.mClazzAd->mBannerView->Destroy();
            slot.mClazzAd = nullptr;
            DebugLog("测试banner：将旧的备份banner销毁，结束");
        }
        PutBackupInSlot(position);
        DebugLog("测试banner：显示备份banner广告，开始");
        slot.mClazzAd->mBannerView->Show();
        DebugLog("测试banner：显示备份banner广告，结束");
        return;
    }

    // Neither a new banner nor a backup exists: the slot counts as showing while empty. OnAdLoaded
    // looks for this flag and calls ShowBanner when a banner arrives.
    slot.mEmptyShow = true;
    slot.mLastActiveTime = now;
    DebugLog("测试banner：没有取到一个新的请求好的banner,等待下次刷新，mBannerContainer.mEmptyShow=True");
}

// The view is hidden but not destroyed, and the record stays in the slot and as backup, so a later
// ShowBanner can bring it back without a new load.
void AdAppHelper::HideBanner() {
    mBannerCallShowing = false;
    if (!mIsInited || !mBannerContainer) return;
    BannerContainer& slot = *mBannerContainer;
    if (slot.mClazzAd && slot.mClazzAd->mIsShowing && slot.mClazzAd->mBannerView) {
        slot.mClazzAd->mBannerView->Hide();
        slot.SetIsShowing(false);
        DebugLog("测试banner：隐藏了 banner withAd");
        return;
    }
    if (slot.mEmptyShow) {
        slot.mEmptyShow = false;
        DebugLog("测试banner：隐藏了 banner withEmpty");
    }
}

// Bus code 8, once a second.
void AdAppHelper::AutoRefreshBanner() {
    if (mIsPaused || !mBannerContainer) return;
    BannerContainer& slot = *mBannerContainer;
    const std::int64_t now = TimeUtil::GetMonotonicTimeInMills();
    // The comparison is strict, the counterpart of the "less than" in ShowBanner, so a refresh
    // started here gets past the branch that only moves the banner. With a switch time of 30000
    // and activation at 100000, 130000 is too early and 130001 is due. The second condition keeps
    // refreshes more than two seconds apart.
    if ((ShowsAd(slot) || slot.mEmptyShow) && now - slot.mLastActiveTime > SwitchTime(mAdConfig) &&
        now - slot.mRefreshTime > 2000 && IsBannerLoaded()) {
        DebugLog("测试banner：30秒自动刷新");
        ShowBanner();
        slot.mRefreshTime = now;
    }
}

}  // namespace VelomarkAds
