#pragma once

#include <cstdint>

namespace VelomarkAds {

// Which list of recommended apps (key of AdConfig::mRecommendDictionary); the stored form
// writes the names "Full" and "Custom".
enum class RecommendType : std::int32_t { Full = 0, Custom = 1 };

// Which picture of a recommended app (key of RecommendBean::textures).
enum class RecommendImgType : std::int32_t { Full = 0, Custom = 1, Icon = 2 };

const char* ToString(RecommendType type);
const char* ToString(RecommendImgType type);

}  // namespace VelomarkAds
