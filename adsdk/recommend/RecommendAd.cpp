/*
 * Chooses an app from the running configuration's lists, gets its pictures and either hands it to
 * the game or opens a full-screen panel. The LoadNew routines first bring pictures into the disk
 * cache and note them in mCacheImg; the readiness checks and the Show methods accept only apps
 * noted there. A Show method then asks the DownloadManager for the pictures again, this time
 * decoded, and finishes in the download callbacks. Awake has to run first, because without the
 * manager no picture is requested.
 */
#include "adsdk/recommend/RecommendAd.h"

#include <cctype>
#include <filesystem>

#include "adsdk/api/AdSdkConst.h"
#include "adsdk/api/AdStateListener.h"
#include "adsdk/api/MobileUtils.h"
#include "adsdk/config/AdHelperHooks.h"
#include "adsdk/recommend/RecommendFullPanel.h"
#include "adsdk/utils/NativeUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/services/Application.h"
#include "engine/services/Resources.h"
#include "engine/services/WebRequest.h"

namespace VelomarkAds {

namespace {

// Analytics actions. The two prefixes take the position name, so "corner" logs
// "RECOMMEND_UNITY_corner"; a full-screen click is logged without a position.
constexpr const char* kUnityActionPrefix = "RECOMMEND_UNITY_";
constexpr const char* kFullActionPrefix = "RECOMMEND_FULL_";
constexpr const char* kFullClickAction = "RECOMMEND_FULL";

bool HasScheme(const std::string& address) { return address.find("://") != std::string::npos; }

// Only web addresses are downloaded: a configured file:// (or any other scheme) could copy a
// local file into the picture cache.
bool IsWebAddress(const std::string& address) {
    std::string scheme = address.substr(0, address.find("://"));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

}  // namespace

void RecommendAd::Awake() { mDownloadManager = DownloadManager::Get(); }

AdHelperHooks& RecommendAd::Helper() { return AdHelperHooks::Current(); }

bool RecommendAd::NetworkReachable() {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

std::string RecommendAd::PictureAddress(const std::string& configured) {
    if (configured.empty()) return {};
    if (HasScheme(configured)) return IsWebAddress(configured) ? configured : std::string();
    // A packaged asset: the same safety rules as resource paths (no way out of the folder).
    if (!Resources::IsSafePath(configured)) return {};
    return WebRequest::FileAddress(std::filesystem::path(Application::streamingAssetsPath()) / configured);
}

// A positive answer sticks to the bean and ends the queries for it; a negative one is asked again
// on the next check.
void RecommendAd::CheckInstall(RecommendBean& bean) {
    if (!bean.isInstall) bean.isInstall = NativeUtil::Install(bean.appId);
}

// Null stands alike for no configuration, ads switched off and an empty list. A non-null answer
// also proves that RunningConfig and its mRecommendCtrl exist, which the Show methods rely on. The
// pointer leads into the configuration, so a routine must copy the list before it waits.
const RecommendAd::RecommendList* RecommendAd::ActiveList(RecommendType type) const {
    const AdConfig* config = Helper().RunningConfig();
    if (config == nullptr || !config->mRecommendCtrl || config->mRecommendCtrl->exe != 1) return nullptr;
    auto it = config->mRecommendDictionary.find(type);
    if (it == config->mRecommendDictionary.end() || it->second.empty()) return nullptr;
    return &it->second;
}

bool RecommendAd::IsEligible(RecommendBean& bean, RecommendType type) {
    CheckInstall(bean);
    if (bean.isInstall) return false;
    // mCacheImg is keyed by the address as configured, not by the result of PictureAddress. A
    // picture whose address was refused never gets an entry, so its app stays out.
    if (type == RecommendType::Custom) return mCacheImg.count(bean.customPic) > 0;
    return mCacheImg.count(bean.fullPic) > 0 && mCacheImg.count(bean.icon) > 0;
}

// Unlike AnyEligible, this queries every app in the list. The result shares the configuration's
// beans, so textures set on them later are seen there too.
RecommendAd::RecommendList RecommendAd::CollectEligible(RecommendType type) {
    RecommendList eligible;
    if (const RecommendList* list = ActiveList(type)) {
        for (const auto& bean : *list) {
            if (bean && IsEligible(*bean, type)) eligible.push_back(bean);
        }
    }
    return eligible;
}

// When the address is refused or there is no manager, done is never called, so a caller that owes
// an answer must notice this itself. Each call makes a callback with a new identity; two requests
// for one address are therefore both served.
void RecommendAd::RequestPicture(const std::string& configured, DownloadManager::DownloadHandlerType handler,
                                 std::function<void(const DownloadManager::MemoryCache&)> done) {
    const std::string address = PictureAddress(configured);
    if (address.empty() || mDownloadManager == nullptr) return;
    mDownloadManager->Download(address, DownloadManager::CallBack(std::move(done)), handler, DownloadFolder);
}

// The plain byte handler is enough here, as only the file is wanted; decoding waits until the app
// is shown.
void RecommendAd::PrefetchPicture(const std::string& url) {
    RequestPicture(
        url, DownloadManager::DownloadHandlerType::Buffer,
        [this, url](const DownloadManager::MemoryCache& cache) { mCacheImg[url] = cache.requestBean.saveFilePath; });
}

Routine RecommendAd::LoadNewCustom() {
    co_await WaitForEndOfFrame{};
    const RecommendList* list = ActiveList(RecommendType::Custom);
    if (list == nullptr) co_return;
    // A copy: the configuration may be reloaded (and the list replaced) between frames.
    const RecommendList apps = *list;
    for (const auto& bean : apps) {
        // Goes by the last known install state and starts no query of its own.
        if (!bean || bean->isInstall || mCacheImg.count(bean->customPic) > 0) continue;
        PrefetchPicture(bean->customPic);
        co_await WaitForEndOfFrame{};
    }
}

Routine RecommendAd::LoadNewFullAd() {
    co_await WaitForEndOfFrame{};
    const RecommendList* list = ActiveList(RecommendType::Full);
    if (list == nullptr) co_return;
    const RecommendList apps = *list;
    for (const auto& bean : apps) {
        if (!bean || bean->isInstall) continue;
        // Tested one by one, so an app with only its icon cached requests just the full picture.
        // Both requests may fall in the same frame.
        if (mCacheImg.count(bean->fullPic) == 0) PrefetchPicture(bean->fullPic);
        if (mCacheImg.count(bean->icon) == 0) PrefetchPicture(bean->icon);
        co_await WaitForEndOfFrame{};
    }
}

// Offline the answer is false even when all pictures are on disk, in line with the Show methods,
// which refuse then too.
bool RecommendAd::AnyEligible(RecommendType type) {
    if (!NetworkReachable()) return false;
    const RecommendList* list = ActiveList(type);
    if (list == nullptr) return false;
    // In list order, stopping at the first ready app (later apps are not queried).
    for (const auto& bean : *list) {
        if (bean && IsEligible(*bean, type)) return true;
    }
    return false;
}

bool RecommendAd::IsCustomLoaded() { return AnyEligible(RecommendType::Custom); }

bool RecommendAd::IsFullAdLoaded() { return AnyEligible(RecommendType::Full); }

void RecommendAd::ShowCustomAd(const std::string& posName,
                               std::function<void(std::shared_ptr<RecommendBean>)> callback) {
    if (!NetworkReachable()) {
        if (callback) callback(nullptr);
        return;
    }
    if (ActiveList(RecommendType::Custom) == nullptr) return;
    RecommendList eligible = CollectEligible(RecommendType::Custom);
    if (eligible.empty()) {
        if (callback) callback(nullptr);
        return;
    }
    // No null check is needed: a non-empty eligible list means ActiveList has just found the
    // configuration and its mRecommendCtrl. Without the shuffle, the first ready app in list order
    // is taken.
    if (const AdConfig* config = Helper().RunningConfig(); config->mRecommendCtrl->showRandom == 1) {
        MobileUtils::Shuffle(eligible);
    }
    std::shared_ptr<RecommendBean> bean = eligible.front();
    const std::string url = bean->customPic;
    // Normally read from disk, since an eligible app has its picture cached; if the file has gone,
    // the manager fetches it from the address again. The impression is logged only once the
    // picture has arrived.
    RequestPicture(url, DownloadManager::DownloadHandlerType::Texture,
                   [this, bean, url, posName, callback](const DownloadManager::MemoryCache& cache) {
                       mCacheImg[url] = cache.requestBean.saveFilePath;
                       bean->textures[RecommendImgType::Custom] = cache.tex;
                       if (callback) callback(bean);
                       Helper().LogEvent(AdSdkConst::CategoryADImpression, kUnityActionPrefix + posName, bean->appId);
                   });
}

void RecommendAd::ClickCustomAd(const std::string& posName, const RecommendBean& bean) {
    Helper().LogEvent(AdSdkConst::CategoryADClick, kUnityActionPrefix + posName, bean.appId);
    Application::OpenURL(bean.linkUrl);
    if (mAdStateListener) mAdStateListener->CallAdClick(AdType::RecommendUnity, bean.appId, 0);
}

void RecommendAd::ShowFullAd(const std::string& fullName) {
    if (!NetworkReachable()) {
        Helper().CallbackShowFull(false);
        return;
    }
    if (ActiveList(RecommendType::Full) == nullptr) return;
    RecommendList eligible = CollectEligible(RecommendType::Full);
    if (eligible.empty()) {
        Helper().CallbackShowFull(false);
        return;
    }
    if (const AdConfig* config = Helper().RunningConfig(); config->mRecommendCtrl->showRandom == 1) {
        MobileUtils::Shuffle(eligible);
    }
    std::shared_ptr<RecommendBean> bean = eligible.front();
    // Shared by both picture callbacks and WatchFullShow, all of which can run after this method
    // has returned. Whoever sets it first gives the caller's answer; the others then do nothing.
    auto shown = std::make_shared<bool>(false);
    const std::string fullUrl = bean->fullPic;
    const std::string iconUrl = bean->icon;
    // The panel comes up once, on whichever picture arrives second.
    RequestPicture(fullUrl, DownloadManager::DownloadHandlerType::Texture,
                   [this, bean, fullUrl, fullName, shown](const DownloadManager::MemoryCache& cache) {
                       mCacheImg[fullUrl] = cache.requestBean.saveFilePath;
                       bean->textures[RecommendImgType::Full] = cache.tex;
                       // For a bean without textures, a full picture arriving first finds no icon
                       // and is only stored; the icon then finds it and opens the panel. If both
                       // entries exist already, the flag keeps the second callback from opening
                       // another panel.
                       if (bean->textures.count(RecommendImgType::Icon) > 0 && !*shown) {
                           *shown = true;
                           ShowRecommendFullInternal(bean, fullName);
                       }
                   });
    RequestPicture(iconUrl, DownloadManager::DownloadHandlerType::Texture,
                   [this, bean, iconUrl, fullName, shown](const DownloadManager::MemoryCache& cache) {
                       mCacheImg[iconUrl] = cache.requestBean.saveFilePath;
                       bean->textures[RecommendImgType::Icon] = cache.tex;
                       if (bean->textures.count(RecommendImgType::Full) > 0 && !*shown) {
                           *shown = true;
                           ShowRecommendFullInternal(bean, fullName);
                       }
                   });
    // The watcher needs the resolved addresses, because the manager's map is keyed by them. A
    // refused picture resolves to an empty address, which has no entry and so counts as ended.
    if (!*shown) StartCoroutine(WatchFullShow(shown, PictureAddress(fullUrl), PictureAddress(iconUrl)));
}

Routine RecommendAd::WatchFullShow(std::shared_ptr<bool> shown, std::string fullUrl, std::string iconUrl) {
    // A download's TaskInfo lives until its request has ended, whether it called back or not.
    // (A plain loop: g++ 12 destroys a lambda temporary inside a co_await expression twice.)
    while (!*shown && mDownloadManager != nullptr &&
           (mDownloadManager->mDownloadCallBack.count(fullUrl) > 0 ||
            mDownloadManager->mDownloadCallBack.count(iconUrl) > 0)) {
        co_await NextFrame{};
    }
    // The manager removes an entry only after its callbacks have run, so the flag is up to date
    // here. If one picture came and the other failed, it is still false and the caller gets a
    // negative answer.
    if (*shown) co_return;
    // Neither picture can come any more: the caller must not wait for a panel that never shows.
    *shown = true;
    Helper().DebugLog("RecommendAd:picture unavailable, full ad not shown");
    Helper().CallbackShowFull(false);
}

void RecommendAd::ShowRecommendFullInternal(const std::shared_ptr<RecommendBean>& bean, const std::string& fullName) {
    AdHelperHooks& helper = Helper();
    // Remembered so that closing brings back only a banner that this panel has hidden.
    const bool bannerWasShowing = helper.IsBannerShowing();
    if (bannerWasShowing) helper.HideBanner();

    RecommendFullPanel::RegisterPrefab();
    GameObject* panelObject = Resources::Instantiate(FullPanelPath);
    if (panelObject == nullptr) {
        // Without its template nothing can be shown; the caller still gets its answer.
        if (bannerWasShowing) helper.ShowBanner();
        helper.CallbackShowFull(false);
        return;
    }
    panelObject->transform()->SetPositionAndRotation({0, 0, 1}, Quaternion::identity());
    mPanel = Ref<GameObject>(panelObject);
    // Paused only once the panel exists, so the failure path above has no time scale to restore;
    // closeAction sets it back to 1.
    Time::SetTimeScale(0.0f);

    const std::string appId = bean->appId;
    Ref<GameObject> panelRef(panelObject);
    // The close action may run after the panel or this component is gone, so it holds Refs and
    // tests them. The click is logged even without the component; only the listener call is
    // skipped.
    Ref<RecommendAd> self(this);
    auto closeAction = [self, panelRef, appId, bannerWasShowing](bool isClick) {
        if (GameObject* go = panelRef.get()) Object::Destroy(go);
        Time::SetTimeScale(1.0f);
        if (isClick) {
            Helper().LogEvent(AdSdkConst::CategoryADClick, kFullClickAction, appId);
            if (RecommendAd* ad = self.get(); ad != nullptr && ad->mAdStateListener) {
                ad->mAdStateListener->CallAdClick(AdType::RecommendFull, appId, 0);
            }
        }
        if (bannerWasShowing) Helper().ShowBanner();
    };
    if (auto* panel = panelObject->GetComponent<RecommendFullPanel>()) panel->SetData(bean, closeAction);

    // True is reported when the panel opens, not when it closes, so the caller gets it while game
    // time is paused.
    helper.CallbackShowFull(true);
    helper.LogEvent(AdSdkConst::CategoryADImpression, kFullActionPrefix + fullName, appId);
    if (mAdStateListener) mAdStateListener->CallAdOpen(AdType::RecommendFull, appId, 0);
}

GameObject* RecommendAd::CurrentPanel() const { return mPanel.get(); }

}  // namespace VelomarkAds
