// The record lists: the first build on the adapter's first frame, the rebuild of a new
// configuration (keeping loaded, in-flight and on-screen records), the records kept aside and the
// loaded-banner lookup.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "adsdk/admob/AdMobAd.h"
#include "adsdk/admob/AdMobAdInternal.h"
#include "adsdk/config/AdConfig.h"

namespace VelomarkAds {

namespace {

std::shared_ptr<AdUnitRecord> BuildRecord(const AdFormatRow& row, AdMobAd& adapter, const std::string& id, int index) {
    auto record = row.port->make(adapter);
    record->mPosition = 0;
    record->mId = id;
    record->mIndex = index;
    return record;
}

}  // namespace

void AdMobAd::BuildLists(const AdConfig& adConfig) {
    const bool test = mAppHelper->GetUseTestId();
    for (const AdFormatRow* row : kBuildOrder) {
        std::vector<std::shared_ptr<AdUnitRecord>> list;
        if (auto ids = (adConfig.*row->ids)(test)) {
            int i = 0;
            for (const std::string& id : *ids) {
                list.push_back(BuildRecord(*row, *this, id, i++));
                mAppHelper->SetFirstLoadAdStates(id);
            }
        }
        row->port->store(*this, std::move(list));
    }
}

void AdMobAd::ResetId(const AdConfig& adConfig) {
    if (mAppHelper == nullptr) return;
    const bool test = mAppHelper->GetUseTestId();
    std::erase_if(mAsideRecords, [](const AsideRecord& a) { return a.record.expired(); });
    for (const AdFormatRow* row : kRebuildOrder) RebuildList(*row, adConfig, test);
}

void AdMobAd::RebuildList(const AdFormatRow& row, const AdConfig& adConfig, bool test) {
    const AdFormatPort& port = *row.port;
    // Busy records (in flight, loaded, on screen) may keep their place; idle ones are dropped.
    std::vector<std::shared_ptr<AdUnitRecord>> keep;
    for (std::size_t i = 0; i < port.size(*this); ++i) {
        std::shared_ptr<AdUnitRecord> record = port.shared(*this, i);
        if (record->State() != AdUnitState::Idle) {
            DebugText(row.reuseLogPrefix + std::to_string(record->mPosition) +
                      ", index=" + std::to_string(record->mIndex) + ", id=" + record->mId);
            keep.push_back(std::move(record));
        } else {
            port.release(*record, row.idleCleanup);
            // A banner on screen keeps its view and handlers: let them go when the adapter goes.
            if (record->HasAd()) KeepAside(row, record);
        }
    }
    std::vector<std::shared_ptr<AdUnitRecord>> next;
    if (auto ids = (adConfig.*row.ids)(test)) {
        int i = 0;
        for (const std::string& id : *ids) {
            mAppHelper->SetFirstLoadAdStates(id);
            auto candidate = BuildRecord(row, *this, id, i);
            auto match = std::find_if(keep.begin(), keep.end(), [&](const auto& old) {
                return old->mId == id && old->mPosition == candidate->mPosition && old->mIndex == i;
            });
            if (match != keep.end()) {
                next.push_back(*match);
                keep.erase(match);  // one old record can fill only one place
            } else {
                next.push_back(std::move(candidate));
            }
            ++i;
        }
    }
    port.store(*this, std::move(next));
    // Busy records left without a place: one in flight may come back when it loads; one on screen
    // keeps its ad and handlers until its showing ends; a loaded one can never be shown again.
    for (const auto& left : keep) {
        if (left->IsLoaded()) ReleaseRecord(row, *left);
        else KeepAside(row, left);
    }
}

void AdMobAd::KeepAside(const AdFormatRow& row, const std::shared_ptr<AdUnitRecord>& record) {
    mAsideRecords.push_back({&row, record});
}

void AdMobAd::ReleaseRecord(const AdFormatRow& row, AdUnitRecord& record) {
    ChangeState(row, record, AdUnitState::Idle);
    row.port->release(record, row.idleCleanup);
}

bool AdMobAd::InList(const AdFormatRow& row, const AdUnitRecord& record) const {
    for (std::size_t i = 0; i < row.port->size(*this); ++i)
        if (row.port->at(*this, i) == &record) return true;
    return false;
}

std::shared_ptr<AdmobBannerClazzAd> AdMobAd::GetLoadedAdmobBannerClazzAd() const {
    for (const auto& r : mBannerIds)
        if (r->IsLoaded() && r->mBannerView) return r;
    return nullptr;
}

}  // namespace VelomarkAds
