// libFuzzer driver (SINKHOLE_FUZZ builds only).
#include "tests/fuzz/ContentFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SinkholeFuzz::PictureBytes(data, size);
    return 0;
}
