// The loading screen with app-open ads at cold start and at every resume. Main thread only.

#include <cmath>

#include "adsdk/api/AdSdkConst.h"
#include "adsdk/api/ILoadingPanel.h"
#include "adsdk/api/LogUtil.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/core/AdAppHelperInternal.h"
#include "adsdk/utils/NativeUtil.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "eventbus/GameEventBus.h"

namespace VelomarkAds {

using helper_detail::AnswerStored;

// One ShowLoadingPanel request. `action` is the caller's callback; it gets 1 at most once
// (`finished`). A screen requested while one is up takes over the earlier request's unanswered
// action, so that the privacy flow still learns that its screen has ended.
struct AdAppHelper::LoadingSession {
    LoadingAction action;
    std::shared_ptr<LoadingSession> previous;  // superseded screen whose action still waits for 1
    // Privacy-flow screens keep their panel object when they end and post no loading-finish event;
    // both finishing methods test this flag.
    bool fromPrivacy = false;
    bool withOpenAd = false;
    bool openAdStarted = false;
    bool finished = false;

    // Answers superseded screens first, from the oldest on: if B replaced A and C replaced B, C's
    // end calls A's action, then B's, then C's. `finished` is set before any callback, so an
    // action that leads back here finds the work done.
    void AnswerFinished() {
        if (finished) return;
        finished = true;
        if (previous) previous->AnswerFinished();
        previous = nullptr;
        if (action) action(1);
    }
};

// The label stays on cold start until an app-open ad has completed or a second screen replaces the
// first; a screen that ends without an ad does not change it.
std::string AdAppHelper::OpenAdLabel() const { return mIsFirstShowOpenAd ? "冷启动" : "热启动"; }

void AdAppHelper::OnApplicationPause(bool pauseStatus) {
    const std::string text = pauseStatus ? "游戏暂停" : "游戏继续";
    DebugLog(text);
    LogEvent(AdSdkConst::CategoryADStatus, text, "");
    // Only a resume that follows a recorded pause opens the screen, so mIsPaused must still hold
    // the old value here and is updated afterwards. mFirstLoadPanel keeps resumes quiet until the
    // first ShowLoadingPanel call has been made.
    if (mIsPaused && !pauseStatus && !mFirstLoadPanel) ShowLoadingPanel(nullptr, false, true);
    mIsPaused = pauseStatus;
}

void AdAppHelper::ShowLoadingPanel(LoadingAction action, bool fromPrivacy, bool withOpenAd) {
    mFirstLoadPanel = false;
    const bool notFromAdScreen = NativeUtil::ResumeAppNotFromAdScreen();
    const bool openAdChance = notFromAdScreen || fromPrivacy;
    if (withOpenAd && openAdChance) {
        const std::string label = OpenAdLabel();
        LogEvent(AdSdkConst::CategoryADOpenAD, "总调用机会", label);
        LogEvent("通知_显示_打开_开屏", "action", label);
    } else if (!notFromAdScreen && !fromPrivacy) {
        LogEvent(AdSdkConst::CategoryADOpenAD, "无open", "上一个界面是广告");
    }
    if (!notFromAdScreen && !fromPrivacy) {
        // No loading screen after coming back from an ad screen; the caller still hears the end.
        if (action) action(1);
        return;
    }

    auto session = std::make_shared<LoadingSession>();
    session->action = std::move(action);
    session->fromPrivacy = fromPrivacy;
    session->withOpenAd = withOpenAd;

    // A replacing screen keeps mIsPreShowLoadingBannerShowing as the first one recorded it; a
    // visible banner has been hidden by now, so asking again could lose the need to restore it.
    // The old ad callback is dropped because the older session is answered through `previous`.
    if (mLoadingShowing) {
        mShowOpenAdCallback = nullptr;
        mIsFirstShowOpenAd = false;
        if (mLoadingSession && !mLoadingSession->finished) session->previous = mLoadingSession;
    } else if (mBannerContainer) {
        if (IsBannerShowingWithAd()) {
            mIsPreShowLoadingBannerShowing = true;
            HideBanner();
        } else {
            mIsPreShowLoadingBannerShowing = mBannerContainer->mEmptyShow;
            if (mIsPreShowLoadingBannerShowing) HideBanner();
        }
    } else {
        mIsPreShowLoadingBannerShowing = false;
    }

    if (!mLoadingTemplate) mLoadingTemplate = Resources::LoadPrefab(LoadingPanelPath);
    if (!mLoadingPanel && mLoadingTemplate) mLoadingPanel = mLoadingTemplate.Instantiate();

    // The session becomes current before action(0) and before the panel starts, since
    // OnLoadingProgress drops ticks from a session other than mLoadingSession.
    mLoadingSession = session;
    mLoadingShowing = true;
    if (session->action) session->action(0);

    GameObject* panelObject = mLoadingPanel.get();
    ILoadingPanel* panel = panelObject != nullptr ? panelObject->GetComponent<ILoadingPanel>() : nullptr;
    if (panel == nullptr) {
        // Without a loading screen (no prefab registered, or one without the component) the
        // screen counts as run to its end at once.
        Debug::LogWarning("AdAppHelper: no loading screen at \"{}\"; finishing it at once", LoadingPanelPath);
        // Progress 1 takes the normal route: a loaded app-open ad is still shown when one was
        // asked for, otherwise the session finishes and the caller gets its 1.
        OnLoadingProgress(session, 1.0f);
        return;
    }
    panelObject->SetActive(true);
    // The panel may hold its callback longer than the helper lives. The weak pointer expires once
    // the helper's token is gone, and a late tick then touches no member.
    std::weak_ptr<AdAppHelper*> alive = mSelfToken;
    panel->StartProgress(withOpenAd, [this, alive, session](float progress) {
        if (alive.expired()) return;
        OnLoadingProgress(session, progress);
    });
}

// `session` is taken by value: the panel may drop the callback that carries it (Disable) while
// this runs.
void AdAppHelper::OnLoadingProgress(std::shared_ptr<LoadingSession> session, float progress) {
    if (session->finished || session->openAdStarted || session != mLoadingSession) return;
    GameObject* panelObject = mLoadingPanel.get();
    ILoadingPanel* panel = panelObject != nullptr ? panelObject->GetComponent<ILoadingPanel>() : nullptr;

    // Checked on each tick past the half, so an ad that becomes ready at 0.8 still gets its turn;
    // at exactly 0.5 the screen goes on.
    if (progress > 0.5f && session->withOpenAd && IsOpenAdLoaded(nullptr)) {
        if (panel != nullptr) panel->Disable();
        // Set before ShowOpenAd, which may call back at once with false when another full-screen
        // ad is up. Either answer ends the screen, hence the unnamed bool.
        session->openAdStarted = true;
        std::weak_ptr<AdAppHelper*> alive = mSelfToken;
        ShowOpenAd(OpenAdLabel(), [this, alive, session](bool) {
            if (alive.expired()) return;
            OnOpenAdCompleted(session);
        });
        return;
    }
    // The tolerance accepts a bar that stops just short: 0.995 finishes, 0.98 does not. The second
    // test catches values beyond the end, such as 1.05.
    if (std::fabs(1.0f - progress) <= 0.01f || progress >= 1.0f) {
        if (panel != nullptr) panel->Disable();
        FinishLoadingSession(session);
    }
}

void AdAppHelper::FinishLoadingSession(const std::shared_ptr<LoadingSession>& session) {
    if (!session->fromPrivacy) {
        if (GameObject* panelObject = mLoadingPanel.get()) Object::Destroy(panelObject);
        mLoadingPanel = nullptr;
        if (GameEventBus* bus = GameEventBus::Instance()) {
            bus->PostEvent(std::make_shared<EventBean>(AdSdkConst::EventCodeLoadingFinish));
        }
    }
    // The state is cleared before the caller is answered, so an action that opens another screen
    // starts a fresh one rather than replacing this one.
    mLoadingShowing = false;
    if (mLoadingSession == session) mLoadingSession = nullptr;
    session->AnswerFinished();
    if (mIsPreShowLoadingBannerShowing) ShowBanner();
}

void AdAppHelper::OnOpenAdCompleted(const std::shared_ptr<LoadingSession>& session) {
    // A newer screen may have answered this session through its `previous` link; a late ad close
    // then changes nothing.
    if (session->finished) return;
    mIsFirstShowOpenAd = false;
    mLoadingShowing = false;
    if (mLoadingSession == session) mLoadingSession = nullptr;
    session->AnswerFinished();
    if (!session->fromPrivacy) {
        if (GameObject* panelObject = mLoadingPanel.get()) Object::Destroy(panelObject);
        mLoadingPanel = nullptr;
        if (GameEventBus* bus = GameEventBus::Instance()) {
            bus->PostEvent(std::make_shared<EventBean>(AdSdkConst::EventCodeLoadingFinish));
        }
    }
    if (mIsPreShowLoadingBannerShowing) ShowBanner();
}

bool AdAppHelper::IsOpenAdLoaded(const AdReport* adReport) {
    if (!mIsInited || !mAdMobAd) return false;
    const bool loaded = mAdMobAd->IsOpenAdLoaded();
    ReportReadiness(AdSdkConst::CategoryADOpenAD, adReport, loaded);
    return loaded;
}

void AdAppHelper::ShowOpenAd(const std::string& openName, BoolCallback callBack) {
    callBack = helper_detail::HandIn(std::move(callBack));
    const bool ready = IsOpenAdLoaded(nullptr);
    bool fromNotification = false;
    try {
        fromNotification = NativeUtil::GetStartFrom() == "notification";
    } catch (const std::exception&) {
        // An unknown start source counts as a normal start.
    }
    if (ready && !FullScreenAdUp()) {
        if (fromNotification) LogEvent("通知_显示_打开_开屏_显示", "action", openName);
        // An earlier app-open request that never closed is answered (exactly once).
        helper_detail::Supersede(mShowOpenAdCallback, std::move(callBack), false,
                                 [&] { ShowOpenAd(AdNetwork::All, openName); });
        return;
    }
    // Reached when no ad is ready and also when another full-screen ad is up; both are logged as
    // not ready and answered false without touching the stored callback.
    if (fromNotification) LogEvent("通知_显示_打开_开屏_未准备", "action", openName);
    LogEvent(AdSdkConst::CategoryADOpenAD, "调用显示", openName);
    LogEvent(AdSdkConst::CategoryADOpenAD, "广告没有准备好", openName);
    if (callBack) callBack(false);
}

void AdAppHelper::ShowOpenAd(const AdNetwork& adNetwork, const std::string& openName) {
    if (!mIsInited) return;
    LogEvent(AdSdkConst::CategoryADOpenAD, "调用显示", openName);
    if (mAdMobAd && mAdMobAd->IsOpenAdLoaded() && (adNetwork.mValue & AdNetwork::AdmobValue) != 0) {
        LogEvent(AdSdkConst::CategoryADOpenAD, "广告准备好", openName);
        mAdMobAd->ShowOpenAd(openName);
    }
}

// Forgets the waiting request without answering it.
void AdAppHelper::CancelOpenCallBack() { mShowOpenAdCallback = nullptr; }

}  // namespace VelomarkAds
