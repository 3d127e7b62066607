/*
 * Tests FileUtility against real files: reading, creating, saving and deleting, and the loose path
 * comparison of IsSameFile. The fixture points the application's persistent folder at a fresh
 * temporary directory, so relative paths resolve there while saves are given full paths. The
 * helpers write and read the files directly, which keeps the checks independent of the code under
 * test. The comparison works on strings alone and needs no fixture.
 */
#include "adsdk/utils/FileUtility.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/services/Application.h"

namespace {

using VelomarkAds::FileUtility;
namespace fs = std::filesystem;

// The persistent data path is shared by the whole process, so it is saved in SetUp and put back in
// TearDown before the temporary tree is removed.
class FileUtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("fileutility-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
        previousDataPath = Application::persistentDataPath();
        Application::SetPersistentDataPath(root.string());
    }
    void TearDown() override {
        Application::SetPersistentDataPath(previousDataPath);
        fs::remove_all(root);
    }
    // Returns the bytes untranslated. A file that cannot be opened also gives an empty string, so
    // a test for an empty file has to check its existence separately.
    static std::string Slurp(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

    fs::path root;
    std::string previousDataPath;
};

// The second and third checks make sure that a read does not leave the missing folders behind.
TEST_F(FileUtilityTest, ReadTextOfAMissingFileIsEmptyAndCreatesNothing) {
    EXPECT_EQ(FileUtility::ReadText("VelomarkAds/Data/android_config.json"), "");
    EXPECT_FALSE(fs::exists(root / "VelomarkAds"));
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(FileUtilityTest, ReadTextReadsFromThePersistentFolder) {
    // The text starts with the three-byte UTF-8 byte-order mark, which ReadText must drop; left in
    // place, it would come before the opening brace.
    Write(root / "VelomarkAds/Data/android_config.json", "\xEF\xBB\xBF{\"a\":1}");
    EXPECT_EQ(FileUtility::ReadText("VelomarkAds/Data/android_config.json"), "{\"a\":1}");
    EXPECT_TRUE(FileUtility::Exists("VelomarkAds/Data/android_config.json"));
    EXPECT_TRUE(FileUtility::Exists(root.string(), "VelomarkAds/Data/android_config.json"));
    EXPECT_FALSE(FileUtility::Exists("VelomarkAds/Data"));  // a folder is not a file
    // A rooted second part replaces the first.
    EXPECT_TRUE(FileUtility::Exists("/nowhere", (root / "VelomarkAds/Data/android_config.json").string()));
}

// Creating is harmless to existing content: the second call finds "kept" and must leave it, where
// opening the file for plain writing would have emptied it.
TEST_F(FileUtilityTest, CreateFileMakesFoldersAndKeepsAnExistingFile) {
    const fs::path file = root / "a/b/c/new.txt";
    FileUtility::CreateFile(file.string());
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 0u);

    Write(file, "kept");
    FileUtility::CreateFile(file.string());
    EXPECT_EQ(Slurp(file), "kept");

    FileUtility::DeleteFile(file.string());
    EXPECT_FALSE(fs::exists(file));
    FileUtility::DeleteFile(file.string());  // nothing to delete: no failure
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
}

TEST_F(FileUtilityTest, SaveFileCutsALongerFileToTheNewBytes) {
    Write(root / "cache/pic.png", std::string(100, 'x'));
    // The new text is 5 bytes against 100 old ones; without truncation 95 old bytes would remain
    // behind it.
    FileUtility::SaveFile((root / "cache").string(), "pic.png", 0, Bytes("short"));
    EXPECT_EQ(Slurp(root / "cache/pic.png"), "short");
}

TEST_F(FileUtilityTest, SaveFileSeeksAfterTruncating) {
    Write(root / "seek.bin", "0123456789");
    FileUtility::SaveFile(root.string(), "seek.bin", 3, Bytes("ab"));
    // The old digits are cut first, so the gap before offset 3 reads as zeros: 3 + 2 = 5 bytes.
    // The explicit length is needed because the literal begins with a NUL.
    EXPECT_EQ(Slurp(root / "seek.bin"), std::string("\0\0\0ab", 5));
}

TEST_F(FileUtilityTest, SaveFileWritesTextAndCreatesTheFolder) {
    FileUtility::SaveFile((root / "VelomarkAds/Data").string(), "android_config.json", std::string_view("主_配置"));
    EXPECT_EQ(Slurp(root / "VelomarkAds/Data/android_config.json"), "主_配置");  // UTF-8, no byte-order mark
}

TEST_F(FileUtilityTest, SaveFileToAPathReplacesTheFile) {
    const fs::path file = root / "download/x.png";
    Write(file, "old content that is longer");
    // This form takes the full path in one string and no offset; a missing parent folder is
    // created, as the second file shows.
    FileUtility::SaveFile(file.string(), Bytes("new"));
    EXPECT_EQ(Slurp(file), "new");
    FileUtility::SaveFile((root / "fresh/y.png").string(), Bytes("y"));
    EXPECT_EQ(Slurp(root / "fresh/y.png"), "y");
}

// Three causes end in the same exception type: the target is a folder, the parent is a plain file,
// and the offset is negative.
TEST_F(FileUtilityTest, SaveFileFailuresReachTheCaller) {
    fs::create_directories(root / "taken");
    EXPECT_THROW(FileUtility::SaveFile(root.string(), "taken", 0, Bytes("x")), std::runtime_error);
    Write(root / "plain", "file");  // a file where a folder should be
    EXPECT_THROW(FileUtility::SaveFile((root / "plain").string(), "inside.txt", Bytes("x")), std::runtime_error);
    EXPECT_THROW(FileUtility::SaveFile(root.string(), "negative.bin", -1, Bytes("x")), std::runtime_error);
}

// Paths match when they are equal as given, or when one, after normalising, ends with a slash plus
// the other. "A\\b//c.json" becomes "a/b/c.json", which ends with "/b/c.json"; "ab/c.json" does
// not, because the slash forces a match on whole folder names.
TEST(FileUtilityIsSameFile, ComparesNormalisedTails) {
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    // In the last two rows 0xC3 is a lone byte. Lower-casing it as Latin-1 would give 0xE3 and
    // make the final pair match, which must not happen.
    const Case cases[] = {
        {"A\\b//c.json", "b/C.JSON", true},
        {"b/C.JSON", "A\\b//c.json", true},
        {"ab/c.json", "b/c.json", false},
        {"x/y.png", "x/y.png", true},
        {"X/Y.png", "x/y.png", false},  // equal only after normalising, and neither is a tail of the other
        {"/data/VelomarkAds//Download/f.png", "download/F.PNG", true},
        {"a///b", "a//b", false},  // "///" becomes "//" in one pass, so neither ends with "/a/b"
        {"", "", true},
        {"c.json", "", false},
        // Every letter is lower-cased, not only A-Z; a byte that is no UTF-8 stays as it is.
        {"Bilder/ÄRGER.PNG", "ärger.png", true},
        {"ΦΩΤΟ/Σ.png", "φωτο/σ.png", false},
        {"d/ΦΩΤΟ/Σ.png", "φωτο/σ.png", true},
        {"Data/ИКОНКА.png", "иконка.png", true},
        {"x/\xC3.PNG", "\xC3.png", true},
        {"x/\xC3.png", "\xE3.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FileUtility::IsSameFile(c.a, c.b), c.same) << c.a << " | " << c.b;
}

}  // namespace
