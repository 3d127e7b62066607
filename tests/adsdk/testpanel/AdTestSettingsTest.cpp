/*
 * Exercises AdTestSettings::Load from both sides: the settings file in the source tree must load,
 * and a table of damaged files must be refused with a message that starts with the file's path and
 * the reason. The rows share one temporary file, which is rewritten for each of them and finally
 * holds a valid text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "adsdk/testpanel/AdTestSettings.h"

namespace {

using VelomarkAds::AdTestSettings;

TEST(AdTestSettings, ShippedFileGivesTwoDevicesAndBothDocuments) {
    std::string error;
    auto s = AdTestSettings::Load(std::filesystem::path(SINKHOLE_SOURCE_DIR) / "assets/settings/adtest.json", &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->testDevices.size(), 2u);
    EXPECT_EQ(s->termsUrl.rfind("https://", 0), 0u);
    EXPECT_EQ(s->privacyUrl.rfind("https://", 0), 0u);
}

TEST(AdTestSettings, BadFilesAreRefusedWithTheReason) {
    // The process id keeps test processes that run side by side from overwriting each other's
    // file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("adtest-settings-" + std::to_string(::getpid()) + ".json");
    struct Case {
        const char* text;  // nullptr: no file
        const char* why;
    };
    // The last two rows miss a 32-digit hexadecimal id by one step: 31 digits, then 32 characters
    // ending in G. A bad entry gives the same message as a value that is no list.
    const Case cases[] = {
        {nullptr, "cannot read the file: no such file"},
        {"not json", "expected a JSON object"},
        {"[1]", "expected a JSON object"},
        {R"({"terms_url": 3})", "\"terms_url\" must be a string"},
        {R"({"test_devices": "0123456789ABCDEF0123456789ABCDEF"})", "\"test_devices\" must be a list"},
        {R"({"test_devices": ["0123456789ABCDEF0123456789ABCDE"]})", "\"test_devices\" must be a list"},
        {R"({"test_devices": ["0123456789ABCDEF0123456789ABCDEG"]})", "\"test_devices\" must be a list"},
    };
    for (const Case& c : cases) {
        // The nullptr row writes nothing, so whatever an earlier row or run left behind must be
        // gone first.
        std::filesystem::remove(file);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // Load reads it.
        if (c.text) std::ofstream(file) << c.text;
        std::string error;
        EXPECT_FALSE(AdTestSettings::Load(file, &error)) << (c.text ? c.text : "no file");
        // Compares the start of the message, which leaves room for further detail after the
        // reason.
        EXPECT_EQ(error.rfind(file.string() + ": " + c.why, 0), 0u) << error;
    }
    std::ofstream(file) << R"({"test_devices": ["0123456789abcdef0123456789ABCDEF"]})";
    auto ok = AdTestSettings::Load(file);
    ASSERT_TRUE(ok) << "absent keys stay empty";
    EXPECT_EQ(ok->testDevices.size(), 1u);
    EXPECT_TRUE(ok->termsUrl.empty());
    std::filesystem::remove(file);
}

}  // namespace
