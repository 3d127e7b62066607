/*
 * Loads text assets and prefabs against a small folder tree built in the temp directory before
 * each test and deleted after it. The tree holds files inside the resources folder and others one
 * and two levels above it, so a path that climbs out would find something to read. SetUp points
 * the streaming assets path at the tree; TearDown clears that path, the prefab registry and the
 * engine, since this state is global and would leak into the next test.
 */
#include "engine/services/Resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/services/Application.h"

namespace fs = std::filesystem;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart, and remove_all
        // clears what a crashed run with the same id left behind.
        root = fs::temp_directory_path() / ("sinkhole-resources-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "assets" / "resources" / "sub");
        Write("assets/resources/remote_config.xml", "<defaultsMap/>");
        Write("assets/resources/remote_config.json", "{}");
        Write("assets/resources/only_json.json", "{\"a\": 1}");
        Write("assets/resources/sub/notes.txt", "nested");
        Write("assets/secret.txt", "outside the resources folder");
        Write("outside.txt", "outside the assets folder");
        Application::SetStreamingAssetsPath((root / "assets").string());
    }
    void TearDown() override {
        Application::SetStreamingAssetsPath("");
        Resources::ClearPrefabs();
        Engine::ResetForTests();
        fs::remove_all(root);
    }
    void Write(const std::string& relative, const std::string& text) { std::ofstream(root / relative) << text; }

    fs::path root;
};

}  // namespace

TEST_F(ResourcesTest, TextAssetsByPathWithoutExtension) {
    EXPECT_EQ(Resources::LoadText("remote_config"), "<defaultsMap/>");  // .xml before .json
    EXPECT_EQ(Resources::LoadText("remote_config.json"), "{}");
    EXPECT_EQ(Resources::LoadText("only_json"), "{\"a\": 1}");
    EXPECT_EQ(Resources::LoadText("sub/notes"), "nested");
    EXPECT_EQ(Resources::LoadText("missing"), std::nullopt);
    EXPECT_EQ(Resources::LoadText("sub"), std::nullopt);  // a folder is no text asset
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheFolderAreRefused) {
    // With .txt added, "../secret" and "../../outside" name files that SetUp really wrote.
    // Spellings that would stay inside, such as "./remote_config", are refused too. The explicit
    // length 13 (6 + 1 + 6) keeps the zero byte, where a plain literal would end at "remote".
    const std::string cases[] = {
        "../secret",
        "sub/../../secret",
        "../../outside",
        "/etc/passwd",
        (root / "assets/resources/sub/notes").string(),
        "",
        "sub//notes",
        "sub\\notes",
        "./remote_config",
        "sub/./notes",
        "sub/..",
        std::string("remote\0config", 13),
        "remote_config\n",
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        // A fresh capture per case makes every path log its own warning.
        Debug::Capture log;
        EXPECT_FALSE(Resources::IsSafePath(path));
        EXPECT_EQ(Resources::LoadText(path), std::nullopt);
        EXPECT_TRUE(log.Contains(Debug::Level::Warning, "refused"));
    }
    EXPECT_TRUE(Resources::IsSafePath("Prefab/LoadingPanel"));
    // Dots inside a longer segment are allowed.
    EXPECT_TRUE(Resources::IsSafePath("a..b/c.d"));
}

TEST_F(ResourcesTest, PrefabsInstantiateUnderTheParentAndUnknownPathsLog) {
    int builds = 0;
    Resources::RegisterPrefab("Prefab/LoadingPanel", [&](GameObject* parent) {
        ++builds;
        return GameObject::Create("LoadingPanel", parent);
    });
    GameObject* canvas = GameObject::Create("Canvas");
    GameObject* panel = Resources::Instantiate("Prefab/LoadingPanel", canvas);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "LoadingPanel");
    EXPECT_EQ(panel->transform()->parent(), canvas->transform());

    const Prefab prefab = Resources::LoadPrefab("Prefab/LoadingPanel");
    ASSERT_TRUE(prefab);
    EXPECT_NE(prefab.Instantiate(), nullptr);
    // One build comes from Resources::Instantiate and one from prefab.Instantiate, so LoadPrefab
    // itself must build nothing.
    EXPECT_EQ(builds, 2);

    Debug::Capture log;
    EXPECT_EQ(Resources::Instantiate("Prefab/Nothing"), nullptr);
    EXPECT_TRUE(log.Contains(Debug::Level::Warning, "Prefab/Nothing"));
    EXPECT_FALSE(Resources::LoadPrefab("Prefab/Nothing"));
}
