// The ads SDK side of each format: its typed list, how its ad object is created, subscribed,
// loaded, shown and let go. Every event is handed to the one handler of its kind in the adapter.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "adsdk/admob/AdMobAd.h"
#include "adsdk/admob/AdMobAdInternal.h"
#include "platform/ads/AdRequest.h"
#include "platform/ads/AppOpenAd.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/RewardedAd.h"
#include "platform/ads/RewardedInterstitialAd.h"

namespace VelomarkAds {

namespace Sdk = SandboxAds;
using admob_detail::ToMainThread;

namespace {

using RequestPtr = std::shared_ptr<AdUnitRequest>;

// Clears the events SubscribeStandard fills, plus the load and impression events in general. A
// handler added there must be cleared here too: one left behind keeps the chain from ad to request
// to record and back to the ad alive. Work already queued by ToMainThread still runs afterwards,
// because it holds the request itself.
void ReleaseHandlers(Sdk::StandardFullScreenAd& ad) {
    ad.OnAdLoaded.Clear();
    ad.OnAdFailedToLoad.Clear();
    ad.OnAdOpening.Clear();
    ad.OnAdDidRecordImpression.Clear();
    ad.OnPaidEvent.Clear();
    ad.OnAdLeavingApplication.Clear();
    ad.OnAdFailedToShow.Clear();
    ad.OnAdClosed.Clear();
}
// The overload is picked by the static type, so a rewarded ad must arrive here as RewardedAd;
// passed as its base it would keep its reward handler, and with it the request.
void ReleaseHandlers(Sdk::RewardedAd& ad) {
    // The cast selects the base overload; without it this function would call itself without end.
    ReleaseHandlers(static_cast<Sdk::StandardFullScreenAd&>(ad));
    ad.OnUserEarnedReward.Clear();
}
// This format has its own event names, so it cannot go through the standard clean-up. The reward
// callback is not among them: ShowRewardFull hands it to Show instead.
void ReleaseHandlers(Sdk::RewardedInterstitialAd& ad) {
    ad.OnAdDidPresentFullScreenContent.Clear();
    ad.OnAdDidRecordImpression.Clear();
    ad.OnPaidEvent.Clear();
    ad.OnAdClicked.Clear();
    ad.OnAdFailedToPresentFullScreenContent.Clear();
    ad.OnAdDidDismissFullScreenContent.Clear();
}
// Run by ReleaseBanner only when the record may end the view's events; a view shared with another
// holder keeps its handlers under the DestroyIfUnshown rule.
void ReleaseHandlers(Sdk::BannerView& ad) {
    ad.OnAdLoaded.Clear();
    ad.OnAdFailedToLoad.Clear();
    ad.OnAdDidRecordImpression.Clear();
    ad.OnPaidEvent.Clear();
    ad.OnAdOpening.Clear();
    ad.OnAdLeavingApplication.Clear();
    ad.OnAdClosed.Clear();
}

// The full-screen ads' clean-up: handlers first (they hold the request, which holds the record,
// which holds the ad), then what the format's rebuild rule says.
template <class Ad>
void ReleaseFullScreen(std::shared_ptr<Ad>& ad, IdleCleanup cleanup) {
    // An idle record may have no ad object, and a released one has none left, so a repeated
    // release does nothing.
    if (!ad) return;
    ReleaseHandlers(*ad);
    // DestroyAd destroys and then drops the ad, KeepAd leaves it in the record without handlers,
    // and any other rule drops the pointer without calling Destroy. The argument is the record's
    // own field by reference, so the reset empties the record.
    if (cleanup == IdleCleanup::DestroyAd) ad->Destroy();
    if (cleanup != IdleCleanup::KeepAd) ad.reset();
}

}  // namespace

// The glue of each format, with access to the adapter's handlers.
struct AdMobSdkGlue {
    // Turns one typed list member of the adapter into plain functions over AdUnitRecord, so the
    // shared code can walk every format the same way. The list is a template argument, which lets
    // each function fit a port slot without carrying state.
    template <class Record, std::vector<std::shared_ptr<Record>> AdMobAd::*List>
    struct Lists {
        static std::size_t Size(const AdMobAd& a) { return (a.*List).size(); }
        // Gives a borrowed pointer without a bounds check: i must be below Size, and the record
        // lives only as long as an owner holds it. Shared is for callers that keep the record.
        static AdUnitRecord* At(const AdMobAd& a, std::size_t i) { return (a.*List)[i].get(); }
        static std::shared_ptr<AdUnitRecord> Shared(const AdMobAd& a, std::size_t i) { return (a.*List)[i]; }
        // The cast back to Record is not checked at run time, so a record must come from the same
        // format's Make. The same holds for Store.
        static void Append(AdMobAd& a, const std::shared_ptr<AdUnitRecord>& r) {
            (a.*List).push_back(std::static_pointer_cast<Record>(r));
        }
        static std::shared_ptr<AdUnitRecord> Make(AdMobAd&) { return std::make_shared<Record>(); }
        // Fills a separate typed list and then replaces the old one in a single assignment. Old
        // records without another owner die at that point, and an empty input leaves the format
        // with no records.
        static void Store(AdMobAd& a, std::vector<std::shared_ptr<AdUnitRecord>>&& records) {
            std::vector<std::shared_ptr<Record>> list;
            list.reserve(records.size());
            for (auto& r : records) list.push_back(std::static_pointer_cast<Record>(std::move(r)));
            a.*List = std::move(list);
        }
    };

    // Events of the object-based full-screen ads (interstitial, rewarded video, app-open).
    static void SubscribeStandard(Sdk::StandardFullScreenAd& ad, const RequestPtr& r, bool click, bool paid) {
        // Each handler holds the request strongly and only queues work, so no adapter state is
        // touched on the thread the SDK calls from.
        ad.OnAdLoaded += [r] { ToMainThread(r, [](AdMobAd& a, AdUnitRequest& q) { a.OnAdLoaded(q); }); };
        ad.OnAdFailedToLoad += [r](const Sdk::AdError& e) {
            // The text is copied out while the SDK's error is at hand; the queued work runs after
            // the event has returned and needs only the string.
            ToMainThread(r, [m = e.GetMessage()](AdMobAd& a, AdUnitRequest& q) { a.OnAdFailedToLoad(q, m); });
        };
        ad.OnAdOpening += [r] { ToMainThread(r, [](AdMobAd& a, AdUnitRequest& q) { a.OnAdOpening(q); }); };
        ad.OnAdClosed += [r] { ToMainThread(r, [](AdMobAd& a, AdUnitRequest& q) { a.OnAdClosed(q); }); };
        ad.OnAdFailedToShow += [r](const Sdk::AdError& e) {
            ToMainThread(r, [m = e.GetMessage()](AdMobAd& a, AdUnitRequest& q) { a.OnAdFailedToShow(q, m); });
        };
        // The two switches differ by format: an interstitial passes true and true, a rewarded
        // video false and true, an app-open ad false and false.
        if (click) {
            ad.OnAdLeavingApplication += [r] { ToMainThread(r, [](AdMobAd& a, AdUnitRequest& q) { a.OnAdClick(q); }); };
        }
        if (paid) {
            ad.OnPaidEvent += [r](const Sdk::AdValueEventArgs& v) {
                // The event arguments are captured by value for the same reason as the error text:
                // the reference ends with the event.
                ToMainThread(r, [v](AdMobAd& a, AdUnitRequest& q) { a.OnAdPaid(q, v); });
            };
        }
    }

    // ---- interstitial ----
    static void LoadFull(AdMobAd& a, const RequestPtr& r) {
        // Unchecked cast: it holds because this function is reached through the interstitial port,
        // whose Make builds this record type. The other formats' load, show and release functions
        // rely on the same pairing.
        auto& rec = static_cast<AdmobFullClazzAd&>(*r->record);
        auto ad = Sdk::InterstitialAd::Create(rec.mId);
        rec.mFullAd = ad;  // a previous object is replaced, not destroyed
        // Subscribing comes before LoadAd, so an answer that arrives at once still finds its
        // handlers.
        SubscribeStandard(*ad, r, true, true);
        rec.mLastErrorMsg.clear();
        ad->LoadAd(Sdk::AdRequest());
        // Reached only if LoadAd returned normally; a load that throws is not reported as a
        // request.
        a.ReportRequest(*r);
    }
    static void ShowFull(AdMobAd&, const RequestPtr& r) {
        auto& rec = static_cast<AdmobFullClazzAd&>(*r->record);
        // ShowRecord catches this and answers the caller with a refused showing, so the exception
        // does not leave the show call.
        if (!rec.mFullAd) throw std::logic_error("interstitial record without an ad object");
        rec.mFullAd->Show();
    }
    static void ReleaseFull(AdUnitRecord& r, IdleCleanup c) {
        ReleaseFullScreen(static_cast<AdmobFullClazzAd&>(r).mFullAd, c);
    }

    // ---- rewarded video ----
    static void LoadVideo(AdMobAd& a, const RequestPtr& r) {
        auto& rec = static_cast<AdmobVideoClazzAd&>(*r->record);
        auto ad = Sdk::RewardedAd::Create(rec.mId);
        rec.mRewardedAd = ad;
        // No click handler for this format; the reward event is added separately below because
        // StandardFullScreenAd handlers do not cover it.
        SubscribeStandard(*ad, r, false, true);
        // The reward's contents are ignored: only the fact that it was earned is passed on, and
        // OnAdReward lets it count once per showing.
        ad->OnUserEarnedReward += [r](const Sdk::Reward&) {
            ToMainThread(r, [](AdMobAd& adapter, AdUnitRequest& q) { adapter.OnAdReward(q); });
        };
        ad->LoadAd(Sdk::AdRequest());
        a.ReportRequest(*r);
    }
    static void ShowVideo(AdMobAd&, const RequestPtr& r) {
        auto& rec = static_cast<AdmobVideoClazzAd&>(*r->record);
        if (!rec.mRewardedAd) throw std::logic_error("rewarded record without an ad object");
        rec.mRewardedAd->Show();
    }
    static void ReleaseVideo(AdUnitRecord& r, IdleCleanup c) {
        ReleaseFullScreen(static_cast<AdmobVideoClazzAd&>(r).mRewardedAd, c);
    }

    // ---- app-open ----
    static void LoadOpen(AdMobAd& a, const RequestPtr& r) {
        auto& rec = static_cast<AdmobOpenClazzAd&>(*r->record);
        // Without a helper the ad is requested in portrait. The orientation is fixed when the
        // object is created, so a later change takes effect with the next load.
        const bool landscape = a.mAppHelper != nullptr && a.mAppHelper->GetOpenAdIsLandScape();
        auto ad = Sdk::AppOpenAd::Create(
            rec.mId, landscape ? Sdk::ScreenOrientation::Landscape : Sdk::ScreenOrientation::Portrait);
        rec.mOpenAd = ad;
        SubscribeStandard(*ad, r, false, false);
        ad->LoadAd(Sdk::AdRequest());
        a.ReportRequest(*r);
    }
    static void ShowOpen(AdMobAd&, const RequestPtr& r) {
        auto& rec = static_cast<AdmobOpenClazzAd&>(*r->record);
        if (!rec.mOpenAd) throw std::logic_error("app-open record without an ad object");
        rec.mOpenAd->Show();
    }
    static void ReleaseOpen(AdUnitRecord& r, IdleCleanup c) {
        ReleaseFullScreen(static_cast<AdmobOpenClazzAd&>(r).mOpenAd, c);
    }

    // ---- rewarded interstitial: the ad object arrives with the answer of a static load ----
    static void LoadRewardFull(AdMobAd& a, const RequestPtr& r) {
        auto& rec = static_cast<AdmobRewardFullClazzAd&>(*r->record);
        // The callback is the request's only owner until the answer, so it holds it strongly;
        // the SDK releases the callback once it has answered, which keeps the loaded ad (held by
        // the record, held by the request) from owning itself through it.
        Sdk::RewardedInterstitialAd::Load(
            rec.mId, Sdk::AdRequest(),
            [r](std::shared_ptr<Sdk::RewardedInterstitialAd> ad, std::optional<Sdk::AdError> error) {
                // From here on an empty text stands for no error, which lets the queued work carry
                // one string instead of an optional.
                std::string text = error ? error->GetMessage() : std::string();
                // The queued work shares ownership of the ad until the main thread stores it in
                // the record; if the adapter is gone by then, the ad is let go with the work.
                ToMainThread(
                    r, [ad, text](AdMobAd& adapter, AdUnitRequest& q) { RewardFullAnswered(adapter, q, ad, text); });
            });
        a.ReportRequest(*r);
    }
    // Main-thread half of the load. It stores the ad, subscribes its events and only then passes
    // the outcome to the common handlers, which the other formats reach through their own load
    // events.
    static void RewardFullAnswered(AdMobAd& a, AdUnitRequest& q, const std::shared_ptr<Sdk::RewardedInterstitialAd>& ad,
                                   const std::string& error) {
        // An answer to a request that already has an outcome, or that is no longer the record's
        // latest, must not overwrite the ad of a newer one. The late ad is dropped with the queued
        // work.
        if (q.answered || !AdMobAd::IsLatest(q)) return;
        auto& rec = static_cast<AdmobRewardFullClazzAd&>(*q.record);
        // A missing ad counts as a failure even without an error, in which case the message passed
        // on is empty. The reset stops an earlier ad from being taken for this request's result.
        if (!ad || !error.empty()) {
            rec.mRewardedFullAd.reset();
            a.OnAdFailedToLoad(q, error);
            return;
        }
        rec.mRewardedFullAd = ad;
        // q is a plain reference, while the handlers need shared ownership of the request, so it
        // is taken from the record's weak link.
        auto r = rec.mLatestRequest.lock();
        ad->OnAdFailedToPresentFullScreenContent += [r](const Sdk::AdError& e) {
            ToMainThread(r,
                         [m = e.GetMessage()](AdMobAd& adapter, AdUnitRequest& x) { adapter.OnAdFailedToShow(x, m); });
        };
        ad->OnAdDidPresentFullScreenContent += [r] {
            ToMainThread(r, [](AdMobAd& adapter, AdUnitRequest& x) { adapter.OnAdOpening(x); });
        };
        ad->OnAdDidDismissFullScreenContent += [r] {
            ToMainThread(r, [](AdMobAd& adapter, AdUnitRequest& x) { adapter.OnAdClosed(x); });
        };
        ad->OnPaidEvent += [r](const Sdk::AdValueEventArgs& v) {
            ToMainThread(r, [v](AdMobAd& adapter, AdUnitRequest& x) { adapter.OnAdPaid(x, v); });
        };
        // Comes last, so that whatever the loaded outcome sets off finds the ad stored and its
        // events subscribed.
        a.OnAdLoaded(q);
    }
    static void ShowRewardFull(AdMobAd&, const RequestPtr& r) {
        auto& rec = static_cast<AdmobRewardFullClazzAd&>(*r->record);
        if (!rec.mRewardedFullAd) throw std::logic_error("rewarded interstitial record without an ad object");
        // The reward callback belongs to this one show call and holds the request until the SDK
        // lets go of it.
        rec.mRewardedFullAd->Show([r](const Sdk::Reward&) {
            ToMainThread(r, [](AdMobAd& adapter, AdUnitRequest& q) { adapter.OnAdReward(q); });
        });
    }
    static void ReleaseRewardFull(AdUnitRecord& r, IdleCleanup c) {
        ReleaseFullScreen(static_cast<AdmobRewardFullClazzAd&>(r).mRewardedFullAd, c);
    }

    // ---- banner: the load itself waits 0.1 s of game time ----
    static void LoadBanner(AdMobAd& a, const RequestPtr& r) {
        auto& rec = static_cast<AdmobBannerClazzAd&>(*r->record);
        // Size and position are read again for every load, so a changed helper setting reaches the
        // next view; without a helper the record's present values stay.
        if (a.mAppHelper != nullptr) {
            rec.mAdSize = a.mAppHelper->GetBannerAdSize();
            rec.mAdPosition = a.mAppHelper->GetBannerAdPosition();
        }
        auto ad = Sdk::BannerView::Create(rec.mId, rec.mAdSize, rec.mAdPosition);
        rec.mBannerView = ad;
        // The type found for the previous view says nothing about this one, so it is cleared until
        // an event determines it again.
        rec.mAdType.reset();
        ad->OnAdLeavingApplication += [r] { ToMainThread(r, [](AdMobAd& x, AdUnitRequest& q) { x.OnAdClick(q); }); };
        ad->OnAdFailedToLoad += [r](const Sdk::AdError& e) {
            ToMainThread(r, [m = e.GetMessage()](AdMobAd& x, AdUnitRequest& q) { x.OnAdFailedToLoad(q, m); });
        };
        ad->OnAdLoaded += [r] { ToMainThread(r, [](AdMobAd& x, AdUnitRequest& q) { x.OnAdLoaded(q); }); };
        // For a banner this event only writes a debug line. The click is reported from
        // OnAdLeavingApplication above, and OnAdOpening of the adapter is not called.
        ad->OnAdOpening += [r] {
            ToMainThread(r, [](AdMobAd& x, AdUnitRequest&) { x.DebugText("Banner: 广告被点击"); });
        };
        ad->OnPaidEvent += [r](const Sdk::AdValueEventArgs& v) {
            ToMainThread(r, [v](AdMobAd& x, AdUnitRequest& q) { x.OnAdPaid(q, v); });
        };
        // Dropped (the unit times out) if the adapter's object is inactive by then.
        std::weak_ptr<Sdk::BannerView> weak = ad;
        // The wait holds the request and record but the view only weakly. If the record replaces
        // or releases its view within the 0.1 s and nobody else holds it, neither a load nor a
        // request report follows.
        a.DelayDo(WaitForSeconds{0.1f}, [&a, r, weak] {
            auto view = weak.lock();
            if (!view) return;
            view->LoadAd(Sdk::AdRequest());
            static_cast<AdmobBannerClazzAd&>(*r->record).mIsShowing = false;
            a.ReportRequest(*r);
        });
    }
    // Unlike the other formats' Make, this one needs the adapter: a new record gets its size and
    // position at once, before its first load.
    static std::shared_ptr<AdUnitRecord> MakeBanner(AdMobAd& a) {
        auto rec = std::make_shared<AdmobBannerClazzAd>();
        if (a.mAppHelper != nullptr) {
            rec->mAdSize = a.mAppHelper->GetBannerAdSize();
            rec->mAdPosition = a.mAppHelper->GetBannerAdPosition();
        }
        return rec;
    }
    // Fills the port's show slot; a banner that came through ShowRecord would end in its catch
    // block as a refused showing.
    static void ShowBanner(AdMobAd&, const RequestPtr&) { throw std::logic_error("banners are shown by the helper"); }
    static void ReleaseBanner(AdUnitRecord& r, IdleCleanup c) {
        auto& rec = static_cast<AdmobBannerClazzAd&>(r);
        if (!rec.mBannerView) return;
        if (c == IdleCleanup::DestroyIfUnshown) {
            // Returns with handlers and view untouched, so the banner on screen keeps reporting.
            if (rec.mIsShowing) return;  // on screen through this very record
            // Shared with a copy the helper displays or keeps as its backup: that copy keeps the
            // view and its events; the record only lets go of it.
            if (rec.mBannerView.use_count() > 1) {
                // With the record and one helper copy the count is 2, so only this pointer goes.
                // With a count of 1 the record is the last owner and the code below clears,
                // destroys and drops the view.
                rec.mBannerView.reset();
                return;
            }
        }
        ReleaseHandlers(*rec.mBannerView);
        if (c == IdleCleanup::DestroyAd || c == IdleCleanup::DestroyIfUnshown) rec.mBannerView->Destroy();
        if (c != IdleCleanup::KeepAd) rec.mBannerView.reset();
    }
};

using FullLists = AdMobSdkGlue::Lists<AdmobFullClazzAd, &AdMobAd::mFullIds>;
using VideoLists = AdMobSdkGlue::Lists<AdmobVideoClazzAd, &AdMobAd::mVideoIds>;
using BannerLists = AdMobSdkGlue::Lists<AdmobBannerClazzAd, &AdMobAd::mBannerIds>;
using OpenLists = AdMobSdkGlue::Lists<AdmobOpenClazzAd, &AdMobAd::mOpenIds>;
using RewardFullLists = AdMobSdkGlue::Lists<AdmobRewardFullClazzAd, &AdMobAd::mRewardFullIds>;

// The extern gives these constants external linkage, which a const at namespace scope lacks by
// default. Values are matched to slots by order alone, and the load and show functions share one
// signature, so swapping those two would still compile.
extern const AdFormatPort kFullPort{FullLists::Size,        FullLists::At,          FullLists::Shared,
                                    FullLists::Append,      FullLists::Make,        FullLists::Store,
                                    AdMobSdkGlue::LoadFull, AdMobSdkGlue::ShowFull, AdMobSdkGlue::ReleaseFull};
extern const AdFormatPort kVideoPort{VideoLists::Size,        VideoLists::At,          VideoLists::Shared,
                                     VideoLists::Append,      VideoLists::Make,        VideoLists::Store,
                                     AdMobSdkGlue::LoadVideo, AdMobSdkGlue::ShowVideo, AdMobSdkGlue::ReleaseVideo};
// The one port with its own Make; the rest of its list functions are the shared template's.
extern const AdFormatPort kBannerPort{BannerLists::Size,        BannerLists::At,          BannerLists::Shared,
                                      BannerLists::Append,      AdMobSdkGlue::MakeBanner, BannerLists::Store,
                                      AdMobSdkGlue::LoadBanner, AdMobSdkGlue::ShowBanner, AdMobSdkGlue::ReleaseBanner};
extern const AdFormatPort kOpenPort{OpenLists::Size,        OpenLists::At,          OpenLists::Shared,
                                    OpenLists::Append,      OpenLists::Make,        OpenLists::Store,
                                    AdMobSdkGlue::LoadOpen, AdMobSdkGlue::ShowOpen, AdMobSdkGlue::ReleaseOpen};
extern const AdFormatPort kRewardFullPort{
    RewardFullLists::Size,        RewardFullLists::At,          RewardFullLists::Shared,
    RewardFullLists::Append,      RewardFullLists::Make,        RewardFullLists::Store,
    AdMobSdkGlue::LoadRewardFull, AdMobSdkGlue::ShowRewardFull, AdMobSdkGlue::ReleaseRewardFull};

}  // namespace VelomarkAds
