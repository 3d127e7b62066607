/*
 * Checks a store of integers and strings kept in prefs.json: changes stay in memory until Save,
 * and a save replaces the file as a whole. What lies at that path on opening decides whether
 * values load, the store starts empty with the old content set aside, or saving is refused. Each
 * test has its own folder, and opening a second store on it shows what is really on disk. The
 * damage tests plant their content first, open the store, and then look for that content,
 * unchanged, in the folder.
 */
#include "engine/services/Prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "tests/support/ErrorLogWatch.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty text, with no error raised.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to be compared as a list.
    std::sort(names.begin(), names.end());
    return names;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests apart, even when several processes run them
        // at once.
        folder = fs::temp_directory_path() / ("sinkhole-prefs-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left files here.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Closed before the folder goes, so that the static store is not left open on a deleted
        // folder.
        Prefs::Close();
        fs::remove_all(folder);
    }
    // The stream is a temporary, destroyed at the end of the statement, so the text is written out
    // and the file closed before a store opens it.
    void WriteRaw(const std::string& text) { std::ofstream(folder / "prefs.json") << text; }

    fs::path folder;
};

}  // namespace

TEST_F(PrefsTest, ValuesSurviveSaveAndReload) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    {
        // This store is gone before the reload, so the second one can take its values only from
        // the file.
        PrefsStore store(folder);
        store.SetInt("last_day", 17);
        store.SetInt("min", kMin);
        store.SetInt("max", kMax);
        store.SetString("first_enter_date", "20260105");
        // Quotes, a line break and text beyond ASCII must come through the JSON escaping, in keys
        // as well as values.
        store.SetString("中文 \"key\"", "值\n第二行");
        store.SetString("empty", "");
        store.SetInt("replaced", 1);
        // A key holds one value of one kind, so the string takes the place of the integer set
        // before it.
        store.SetString("replaced", "now text");
        store.SetInt("deleted", 5);
        store.DeleteKey("deleted");
        ASSERT_TRUE(store.Save());
    }
    PrefsStore again(folder);
    EXPECT_EQ(again.GetInt("last_day"), 17);
    EXPECT_EQ(again.GetInt("min"), kMin);
    EXPECT_EQ(again.GetInt("max"), kMax);
    EXPECT_EQ(again.GetString("first_enter_date"), "20260105");
    EXPECT_EQ(again.GetString("中文 \"key\""), "值\n第二行");
    EXPECT_TRUE(again.HasKey("empty"));
    // A stored empty string is a value; the default is only for a missing key or one of the wrong
    // kind.
    EXPECT_EQ(again.GetString("empty", "default"), "");
    EXPECT_EQ(again.GetString("replaced"), "now text");
    EXPECT_EQ(again.GetInt("replaced", -3), -3);  // wrong kind reads as the default
    EXPECT_FALSE(again.HasKey("deleted"));
    EXPECT_EQ(again.GetInt("absent"), 0);
    EXPECT_EQ(again.GetInt("absent", 9), 9);
    EXPECT_EQ(again.GetString("absent", "0"), "0");
    EXPECT_EQ(again.GetString("last_day", "x"), "x");
}

TEST_F(PrefsTest, NothingReachesDiskBeforeSave) {
    PrefsStore store(folder);
    store.SetInt("a", 1);
    EXPECT_FALSE(fs::exists(folder / "prefs.json"));
    // A fresh store reads the file and not the memory of the first one, so it shows what has been
    // saved so far.
    EXPECT_EQ(PrefsStore(folder).HasKey("a"), false);
    ASSERT_TRUE(store.Save());
    store.DeleteAll();
    // DeleteAll has emptied only the memory of the first store; the file keeps "a" until the next
    // save.
    EXPECT_TRUE(PrefsStore(folder).HasKey("a"));
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(PrefsStore(folder).HasKey("a"));
}

TEST_F(PrefsTest, SaveCreatesTheFolderAndLeavesNoTemporaryFiles) {
    // Two levels are missing, so Save has to create the parent folder as well.
    const fs::path nested = folder / "deeper" / "still";
    PrefsStore store(nested);
    store.SetInt("n", 1);
    ASSERT_TRUE(store.Save());
    // The first save created the file; this one has to replace an existing one.
    store.SetInt("n", 2);
    ASSERT_TRUE(store.Save());
    EXPECT_THAT(FileNames(nested), ::testing::ElementsAre("prefs.json"));
}

TEST_F(PrefsTest, LeftoverTemporaryFileIsRemovedAndTheRealFileWins) {
    {
        PrefsStore store(folder);
        store.SetInt("n", 7);
        ASSERT_TRUE(store.Save());
    }
    std::ofstream(folder / "prefs.json.tmp-99999") << "{\"n\": 8";  // a save cut short
    PrefsStore store(folder);
    // Had the leftover been read or moved into place, this would not be 7. Opening the store is
    // enough to remove it.
    EXPECT_EQ(store.GetInt("n"), 7);
    EXPECT_THAT(FileNames(folder), ::testing::ElementsAre("prefs.json"));
}

// A process killed at any moment of a save leaves the old or the new file, never a mix.
TEST_F(PrefsTest, KilledDuringSaveLeavesOldOrNewFile) {
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PrefsStore store(folder);
            for (int i = 0;; ++i) {
                store.SetInt("n", i);
                // Length and letter follow from i, so a file mixed from two saves gives itself
                // away: n = 30 must come with 20000 + 30 % 7 = 20002 letters, each 'a' + 30 % 26,
                // which is 'e'.
                store.SetString("pad", std::string(20000 + i % 7, static_cast<char>('a' + i % 26)));
                // _exit skips destructors and exit handlers. The child must never return into the
                // test framework, where TearDown would delete the folder the parent is still
                // using.
                if (!store.Save()) ::_exit(3);
            }
        }
        // The delay grows from 3 ms to 25 ms over the rounds, so that the kill lands at different
        // points of a save.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 2));
        ::kill(child, SIGKILL);
        // kill only sends the signal. Waiting makes sure that the child is gone and no longer
        // writes when the file is read below.
        int status = 0;
        ::waitpid(child, &status, 0);
        // An ordinary exit here means that Save returned false in the child, which then left with
        // status 3.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own";

        if (!fs::exists(folder / "prefs.json")) continue;  // killed before the first rename
        // With exceptions switched off, broken text gives a discarded value, which is not an
        // object and fails the next check.
        const auto json = nlohmann::json::parse(ReadFile(folder / "prefs.json"), nullptr, false);
        ASSERT_TRUE(json.is_object()) << "round " << round;
        const int n = json.at("n").get<int>();
        EXPECT_EQ(json.at("pad").get<std::string>(), std::string(20000 + n % 7, static_cast<char>('a' + n % 26)));
    }
    // The next open clears whatever temporary file the last kill left.
    PrefsStore store(folder);
    for (const auto& name : FileNames(folder)) EXPECT_EQ(name, "prefs.json");
}

TEST_F(PrefsTest, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    // In order: an object cut short, valid JSON that is not an object, an empty file, a bare
    // string, and a complete object with something after it.
    const std::string cases[] = {"{\"n\": 3", "[1, 2, 3]", "", "\"just text\"", "{\"a\":1}{"};
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        // Each case starts from an empty folder, as the file counts below depend on it.
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteRaw(content);

        // Set up before the store, because the damage is logged while the constructor runs.
        ExpectErrorLog expected("is damaged");
        Debug::Capture log;
        PrefsStore store(folder);
        EXPECT_TRUE(log.Contains(Debug::Level::Error, (folder / "prefs.json").string()));
        EXPECT_FALSE(store.HasKey("n"));
        // In the last case a whole object stands before the stray brace, yet nothing is taken from
        // it.
        EXPECT_FALSE(store.HasKey("a"));

        const auto names = FileNames(folder);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_THAT(names[0], ::testing::StartsWith("prefs.json.damaged-"));
        // Setting aside must keep the content byte for byte, so that it can still be recovered by
        // hand.
        EXPECT_EQ(ReadFile(folder / names[0]), content);

        // Saving afterwards writes a fresh file beside the kept one.
        store.SetInt("n", 4);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(PrefsStore(folder).GetInt("n"), 4);
        EXPECT_EQ(FileNames(folder).size(), 2u);
    }
}

// Loads FOLDER/prefs.json as a user who may not read it (after one run under sudo the file is
// root's): as root the load runs with the effective user "nobody", otherwise the file's read
// permission is taken away for the load.
PrefsStore LoadAsAnotherUser(const fs::path& folder) {
    const fs::path file = folder / "prefs.json";
    if (::geteuid() != 0) {
        // This works for an ordinary user only, since file permissions do not keep root from
        // reading.
        fs::permissions(file, fs::perms::none);
        PrefsStore store(folder);
        std::error_code ec;
        // Loading may have moved the file to another name. The error code takes up that failure,
        // where the other overload would throw.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
        return store;
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // Only the effective user changes. The real one stays root, which is what allows the switch
    // back after loading.
    EXPECT_EQ(::seteuid(65534), 0);
    PrefsStore store(folder);
    EXPECT_EQ(::seteuid(0), 0);
    return store;
}

TEST_F(PrefsTest, AFileThatCannotBeReadIsSetAsideNotOverwritten) {
    const std::string stored = R"({"settings_current level": "9"})";
    WriteRaw(stored);
    fs::permissions(folder, fs::perms::all);  // the other user may still set files aside here
    ExpectErrorLog expected("cannot be read");
    Debug::Capture log;
    PrefsStore store = LoadAsAnotherUser(folder);
    EXPECT_TRUE(log.Contains(Debug::Level::Error, "cannot be read"));
    store.SetString("settings_current level", "2");
    ASSERT_TRUE(store.Save());
    bool keptAside = false;
    for (const auto& name : FileNames(folder)) {
        // The name alone proves little, so the content must also equal the stored text.
        if (name.starts_with("prefs.json.damaged-")) keptAside = ReadFile(folder / name) == stored;
    }
    EXPECT_TRUE(keptAside) << ::testing::PrintToString(FileNames(folder));
}

TEST_F(PrefsTest, AFileThatCanNeitherBeReadNorSetAsideIsNeverSavedOver) {
    const std::string stored = R"({"settings_current level": "9"})";
    WriteRaw(stored);
    // When run as root, the folder stays writable for its owner only. The other user can list it
    // but cannot rename the file in it.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // An ordinary user owns the folder, so the owner's write permission has to go as well.
    if (::geteuid() != 0) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    ExpectErrorLog expected("nothing is saved over it");  // on loading, and again on the refused save
    Debug::Capture log;
    PrefsStore store = LoadAsAnotherUser(folder);
    // With write access back, a refused save can come only from what the store noted on loading.
    // TearDown needs the access too, to remove the folder.
    fs::permissions(folder, fs::perms::owner_all);
    store.SetString("settings_current level", "2");
    EXPECT_FALSE(store.Save());  // even now that the folder could be written
    EXPECT_TRUE(log.Contains(Debug::Level::Error, "nothing is saved over it"));
    EXPECT_EQ(ReadFile(folder / "prefs.json"), stored);
}

// Things found in place of the file: none may hang the start, and none is lost or overwritten.
TEST_F(PrefsTest, WhatCannotBeAPreferenceFileIsSetAsideWithoutBlocking) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    // The padding alone is as long as the limit, so the text around it takes the file over. It is
    // valid JSON, which leaves the size as the only ground for refusing it.
    const std::string big = R"({"n": 1, "pad": ")" + std::string(PrefsStore::kMaxFileBytes, 'x') + "\"}";
    // Opening a FIFO with no writer for reading would normally block, and /dev/zero never ends, so
    // neither may simply be read to its end.
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "a device"},
        {"folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "a folder"},
        {"too big", [&big](const fs::path& p) { std::ofstream(p) << big; }, "more than the limit of 4 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make(folder / "prefs.json");
        ExpectErrorLog expected(c.reason);
        Debug::Capture log;
        PrefsStore store(folder);
        EXPECT_TRUE(log.Contains(Debug::Level::Error, c.reason));
        store.SetInt("n", 2);
        ASSERT_TRUE(store.Save());
        // Saving has to work under the usual name again, even where a folder stood there before.
        EXPECT_EQ(PrefsStore(folder).GetInt("n"), 2);
        EXPECT_EQ(FileNames(folder).size(), 2u);  // the new file and the one set aside
    }
}

TEST_F(PrefsTest, UnsupportedValuesAreDroppedAndTheOriginalKept) {
    // 2147483648 is one above the 32-bit range and -2147483649 one below, while -2147483648 just
    // fits. The fraction is not rounded and the flag is not read as 1.
    const std::string original =
        R"({"ok": 5, "text": "t", "too_big": 2147483648, "too_small": -2147483649,
            "fraction": 1.5, "flag": true, "list": [1], "min": -2147483648})";
    WriteRaw(original);
    ExpectErrorLog expected("too_big");
    Debug::Capture log;
    PrefsStore store(folder);
    EXPECT_TRUE(log.Contains(Debug::Level::Error, "too_big"));
    EXPECT_EQ(store.GetInt("ok"), 5);
    EXPECT_EQ(store.GetString("text"), "t");
    EXPECT_EQ(store.GetInt("min"), std::numeric_limits<std::int32_t>::min());
    for (const char* key : {"too_big", "too_small", "fraction", "flag", "list"}) {
        EXPECT_FALSE(store.HasKey(key)) << key;
    }
    // The good values are written back on the next save; the original stays aside.
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(PrefsStore(folder).GetInt("ok"), 5);
    bool keptAside = false;
    for (const auto& name : FileNames(folder)) {
        // The copy set aside must still hold the dropped values, as the next save writes only the
        // good ones.
        if (name.starts_with("prefs.json.damaged-")) keptAside = ReadFile(folder / name) == original;
    }
    EXPECT_TRUE(keptAside);
}

TEST_F(PrefsTest, FailedSaveKeepsValuesInMemoryAndReportsFalse) {
    // A folder path that is a file cannot be created.
    std::ofstream(folder / "blocker") << "x";
    ExpectErrorLog expected("blocker");  // the file cannot be read on loading, nor saved
    PrefsStore store(folder / "blocker" / "inside");
    store.SetInt("n", 1);
    // Capture starts after the store was opened, so the error found below comes from Save and not
    // from loading.
    Debug::Capture log;
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.Contains(Debug::Level::Error, "blocker"));
    EXPECT_EQ(store.GetInt("n"), 1);
    // The store still counts as changed, so the value is not taken for saved.
    EXPECT_TRUE(store.dirty());
}

TEST_F(PrefsTest, StaticFacadeUsesTheOpenedFolder) {
    Prefs::Open(folder);
    Prefs::SetInt("total_full_ad_count", 3);
    // This number is far above 2147483647, the largest integer a key can hold, and so is stored as
    // text.
    Prefs::SetString("last_config_update_time", "1767225600000");
    ASSERT_TRUE(Prefs::Save());
    // Closing and opening again makes the checks below read the file and not values still in
    // memory.
    Prefs::Close();
    Prefs::Open(folder);
    EXPECT_EQ(Prefs::GetInt("total_full_ad_count"), 3);
    EXPECT_EQ(Prefs::GetString("last_config_update_time"), "1767225600000");
    EXPECT_EQ(Prefs::Current().folder(), folder);
}
