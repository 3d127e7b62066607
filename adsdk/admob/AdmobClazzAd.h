#pragma once

#include <cstdint>

namespace VelomarkAds {

// Common base of the five ad unit records, for the standard comparison only.
class AdmobClazzAd {
public:
    virtual ~AdmobClazzAd() = default;

    // 0 when `other` is null or another record class; otherwise by mPosition ascending, ties by
    // mLoadedTime ascending (-1, 0, 1).
    [[nodiscard]] virtual int CompareTo(const AdmobClazzAd* other) const = 0;

protected:
    template <class Record>
    static int CompareRecords(const Record& self, const AdmobClazzAd* other) {
        const auto* that = dynamic_cast<const Record*>(other);
        if (that == nullptr) return 0;
        if (self.mPosition != that->mPosition) return self.mPosition > that->mPosition ? 1 : -1;
        if (self.mLoadedTime != that->mLoadedTime) return self.mLoadedTime > that->mLoadedTime ? 1 : -1;
        return 0;
    }
};

}  // namespace VelomarkAds
