// libFuzzer driver (SINKHOLE_FUZZ builds only).
#include "tests/fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VelomarkAds::Fuzz::CountryAnswer(data, size);
    return 0;
}
