// libFuzzer driver (SINKHOLE_FUZZ builds only).
#include "tests/fuzz/DevServerFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DevServerFuzz::RequestHead(data, size);
    return 0;
}
