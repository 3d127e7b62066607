// Replays the fuzz corpus through the fuzz entries, so that every build (not only clang fuzz
// builds) checks that no saved input crashes a reader or breaks one of its properties. A
// broken property aborts the test binary, naming the file in the trace printed before it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/ContentFuzzEntries.h"
#include "tests/fuzz/DevServerFuzzEntries.h"
#include "tests/fuzz/FuzzEntries.h"
#include "tests/support/ErrorLogWatch.h"

namespace {

struct Target {
    const char* corpus;  // folder below tests/fuzz/corpus
    void (*entry)(const std::uint8_t*, std::size_t);
};

const Target kTargets[] = {
    {"parse_json", VelomarkAds::Fuzz::ParseJson},
    {"convert_to_dictionary", VelomarkAds::Fuzz::ConvertToDictionary},
    {"stored_form", VelomarkAds::Fuzz::StoredForm},
    {"levels", SinkholeFuzz::LevelsFile},
    {"prefs", SinkholeFuzz::PrefsFile},
    {"image_decode", SinkholeFuzz::PictureBytes},
    {"country_answer", VelomarkAds::Fuzz::CountryAnswer},
    {"devserver_request", DevServerFuzz::RequestHead},
};

class FuzzCorpus : public testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryFileIsHandled) {
    const std::filesystem::path dir = std::filesystem::path(SINKHOLE_SOURCE_DIR) / "tests/fuzz/corpus" /
                                      GetParam().corpus;
    // The corpus is bad input on purpose: the readers may log it as an error.
    ExpectErrorLog anyErrors;
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        SCOPED_TRACE(file.path().string());
        // Printed first: an abort inside the entry leaves no gtest trace.
        std::fprintf(stderr, "replaying %s\n", file.path().c_str());
        GetParam().entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0) << "no corpus in " << dir;
}

INSTANTIATE_TEST_SUITE_P(AllTargets, FuzzCorpus, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& param) { return std::string(param.param.corpus); });

}  // namespace
