// Replays the fuzz corpus through the fuzz entries, so that every build (not only clang fuzz
// builds) checks that no saved input crashes a reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/FuzzEntries.h"

namespace {
void Replay(const char* corpus, void (*entry)(const std::uint8_t*, std::size_t)) {
    const std::filesystem::path dir = std::filesystem::path(SINKHOLE_SOURCE_DIR) / "tests/fuzz/corpus" / corpus;
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        SCOPED_TRACE(file.path().string());
        entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0) << "no corpus in " << dir;
}
}  // namespace

TEST(FuzzCorpus, ParseJson) { Replay("parse_json", VelomarkAds::Fuzz::ParseJson); }
TEST(FuzzCorpus, ConvertToDictionary) { Replay("convert_to_dictionary", VelomarkAds::Fuzz::ConvertToDictionary); }
TEST(FuzzCorpus, StoredForm) { Replay("stored_form", VelomarkAds::Fuzz::StoredForm); }
