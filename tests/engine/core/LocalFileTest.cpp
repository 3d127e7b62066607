/*
 * Reads real paths made in a scratch folder and checks that a bounded read answers with bytes or
 * with a status and a reason. Each case builds one path, reads it with a limit of 16 bytes, and
 * compares the result. The fixture empties the folder before and after a test, so cases never meet
 * older files.
 */
#include "engine/core/LocalFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using LocalFile::Status;

class LocalFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two test processes running at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("sinkhole-localfile-" + std::to_string(::getpid()));
        // Clears what a killed run with the same process id may have left, since its TearDown
        // never ran.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

// Whatever stands at the path, the read returns at once with the whole file or a reason.
TEST_F(LocalFileTest, EveryKindOfPathGivesTheFileOrAReasonWithoutBlocking) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        Status status;
        // Looked up as a part of the reported error, so a case need not repeat the whole message.
        const char* error;
    };
    const Case cases[] = {
        {"file", [](const fs::path& p) { std::ofstream(p) << "0123456789"; }, Status::Ok, ""},
        {"empty file", [](const fs::path& p) { std::ofstream{p}; }, Status::Ok, ""},
        {"at the limit", [](const fs::path& p) { std::ofstream(p) << std::string(16, 'x'); }, Status::Ok, ""},
        {"above the limit", [](const fs::path& p) { std::ofstream(p) << std::string(17, 'x'); }, Status::TooLarge,
         "17 bytes, more than the limit of 16 bytes"},
        {"missing", [](const fs::path&) {}, Status::Missing, "no such file"},
        {"dangling link", [](const fs::path& p) { fs::create_symlink("/nonexistent/x", p); }, Status::Missing, ""},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, Status::NotRegular,
         "not a regular file (a FIFO)"},
        {"endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, Status::NotRegular,
         "not a regular file (a device)"},
        {"folder", [](const fs::path& p) { fs::create_directories(p); }, Status::NotRegular,
         "not a regular file (a folder)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder / c.what;
        c.make(path);
        // The limit is inclusive: 16 bytes pass, 17 are TooLarge.
        const LocalFile::ReadResult r = LocalFile::Read(path, 16);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        // Only Ok cases ask for the size, because fs::file_size throws on a missing path.
        if (c.status == Status::Ok) EXPECT_EQ(r.bytes.size(), fs::file_size(path));
        else EXPECT_TRUE(r.bytes.empty());
    }
}

TEST(LocalFileSizes, LimitsReadAsWords) {
    EXPECT_EQ(LocalFile::SizeText(4u << 20), "4 MiB");
    EXPECT_EQ(LocalFile::SizeText(16 * 1024), "16 KiB");
    EXPECT_EQ(LocalFile::SizeText(100), "100 bytes");
}

}  // namespace
