#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "adsdk/config/AdConfig.h"
#include "adsdk/recommend/DownloadManager.h"
#include "adsdk/utils/SingletonMonoDontDestroy.h"
#include "engine/core/Routine.h"

namespace VelomarkAds {

class AdStateListener;
struct AdHelperHooks;

// Cross-promotion: advertises the studio's other apps from the two recommended-app lists of the
// running configuration. The full-screen list stands in for an interstitial when the ads network
// has none (a RecommendFullPanel over the game, game time paused while it shows); the custom
// list hands a picture to the game for a spot of its own (the test panel's corner button).
// Pictures are kept in the disk cache of the DownloadManager; an app is ready once its pictures
// are cached, and never advertised once found installed.
//
// The helper is reached through AdHelperHooks (running configuration, analytics, banner,
// CallbackShowFull), so this source builds without the helper's library. Main thread only.
class RecommendAd : public SingletonMonoDontDestroy<RecommendAd> {
public:
    using RecommendBean = AdConfig::RecommendBean;
    using RecommendList = AdConfig::RecommendList;

    // Where pictures are cached, under the persistent data folder.
    static constexpr const char* DownloadFolder = "VelomarkAds/Download";
    // The panel's object template.
    static constexpr const char* FullPanelPath = "Prefab/RecommendFullPanel";

    // Set by AdAppHelper; may be null. Only opens and clicks are reported (RecommendFull,
    // RecommendUnity; position 0).
    std::shared_ptr<AdStateListener> mAdStateListener;
    // Picture address (as written in the configuration) -> cache file path; only grows.
    std::map<std::string, std::string> mCacheImg;

    void Awake() override;

    // Routines to start with StartCoroutine on this component (one new download per frame).
    Routine LoadNewCustom();
    Routine LoadNewFullAd();

    [[nodiscard]] bool IsCustomLoaded();
    [[nodiscard]] bool IsFullAdLoaded();

    // `callback` gets the app whose custom picture is now in its textures, or null when nothing
    // can be shown; it is not called at all while recommended ads are switched off.
    void ShowCustomAd(const std::string& posName, std::function<void(std::shared_ptr<RecommendBean>)> callback);
    void ClickCustomAd(const std::string& posName, const RecommendBean& bean);
    // Ends with the helper's CallbackShowFull: true once the panel is up, false when nothing
    // could be shown (nothing at all while recommended ads are switched off).
    void ShowFullAd(const std::string& fullName);
    void ShowRecommendFullInternal(const std::shared_ptr<RecommendBean>& bean, const std::string& fullName);

    // The address a picture is fetched from: a configured http or https address is used as it
    // is; one without a scheme ("VelomarkAds/Promo/x.png") names a packaged asset and becomes a
    // file:// address into the packaged-assets folder. Empty for any other scheme (file://,
    // ftp://, ...) and for an asset path that leaves that folder ("..", an absolute path, a
    // backslash) — such an app never gets its picture.
    static std::string PictureAddress(const std::string& configured);

    // Refreshes bean.isInstall (unless already true) with the installed-app query.
    static void CheckInstall(RecommendBean& bean);

    // The panel instance on screen, or null.
    GameObject* CurrentPanel() const;

private:
    // The list of the running configuration for `type`, when recommended ads are on and the
    // list is not empty.
    const RecommendList* ActiveList(RecommendType type) const;
    bool IsEligible(RecommendBean& bean, RecommendType type);
    RecommendList CollectEligible(RecommendType type);
    bool AnyEligible(RecommendType type);
    void RequestPicture(const std::string& configured, DownloadManager::DownloadHandlerType handler,
                        std::function<void(const DownloadManager::MemoryCache&)> done);
    // Into the disk cache only; records the cache file in mCacheImg when it arrives.
    void PrefetchPicture(const std::string& url);
    // Answers CallbackShowFull(false) once the pictures of a pending show have both ended
    // without the panel coming up (an unreadable cache file calls no download callback).
    Routine WatchFullShow(std::shared_ptr<bool> shown, std::string fullUrl, std::string iconUrl);
    static bool NetworkReachable();
    static AdHelperHooks& Helper();

    DownloadManager* mDownloadManager = nullptr;
    Ref<GameObject> mPanel;
};

}  // namespace VelomarkAds
