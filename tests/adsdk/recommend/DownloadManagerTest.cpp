#include "adsdk/recommend/DownloadManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adsdk/utils/StringUtil.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Image.h"
#include "engine/core/Time.h"
#include "engine/services/Application.h"
#include "engine/services/WebRequest.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace VelomarkAds;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Handler = DownloadManager::DownloadHandlerType;

std::string Png() {
    const std::vector<std::uint8_t> png = ::Image(2, 2, std::vector<std::uint8_t>(16, 200)).EncodePng();
    return std::string(png.begin(), png.end());
}

// Serves /pic/N.png as a picture; /hold/... waits until released (all, or one per ticket);
// /error, /drop, /text as named.
struct PictureServer {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    int tickets = 0;
    std::vector<std::string> paths;

    void Handle(LoopbackServer::Connection& conn, const std::string& path) {
        {
            std::unique_lock lock(mutex);
            paths.push_back(path);
            if (path.rfind("/hold/", 0) == 0) {
                released.wait_for(lock, 10s, [&] { return release || tickets > 0 || conn.server->stopping(); });
                if (!release && tickets > 0) --tickets;
            }
        }
        if (path.rfind("/error", 0) == 0) return conn.Respond(500, "Error", "broken");
        if (path.rfind("/drop", 0) == 0) return;
        if (path.rfind("/text", 0) == 0) return conn.Respond(200, "OK", "<html>not a picture</html>");
        if (path.rfind("/slow", 0) == 0) return conn.Pause(8000);
        conn.Respond(200, "OK", Png());
    }
    void Release() {
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    }
    void ReleaseOne() {
        std::lock_guard lock(mutex);
        ++tickets;
        released.notify_one();
    }
    std::vector<std::string> Paths() {
        std::lock_guard lock(mutex);
        return paths;
    }
};

class DownloadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Debug::SetConsoleEnabled(false);
        dataDir = fs::temp_directory_path() / ("download-test-" + std::to_string(::getpid()));
        fs::remove_all(dataDir);
        Application::SetPersistentDataPath(dataDir.string());
        server = std::make_unique<LoopbackServer>(
            [this](LoopbackServer::Connection& c, const std::string& p) { pictures.Handle(c, p); });
        manager = DownloadManager::Get();
    }
    void TearDown() override {
        pictures.Release();
        Engine::ResetForTests();
        server.reset();
        fs::remove_all(dataDir);
    }
    // Frames until `done`; real time is capped only against a hang (a loaded machine may be slow).
    void RunUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < limit) {
            WebRequest::WaitForFinished(20ms);
            Engine::Tick(1.0 / 60);
        }
    }
    void RunUntilIdle() {
        RunUntil([this] { return manager->mCurrentDownloadTask.empty() && WebRequest::pendingCount() == 0; });
        Engine::Tick(1.0 / 60);
    }
    DownloadManager::CallBack Record(std::vector<std::string>& into, std::string tag) {
        return DownloadManager::CallBack([&into, tag](const DownloadManager::MemoryCache&) { into.push_back(tag); });
    }
    std::string CachePath(const std::string& url) {
        return DownloadManager::RequestBean::For(url, "VelomarkAds/Download").saveFilePath;
    }

    fs::path dataDir;
    PictureServer pictures;
    std::unique_ptr<LoopbackServer> server;
    DownloadManager* manager = nullptr;
};

TEST(DownloadManagerNames, CacheNamesKeepTheDoubledDot) {
    const std::string md5 = StringUtil::GetMD5WithString("https://cdn.x/a/banner.png");
    EXPECT_EQ(DownloadManager::CacheFileName("https://cdn.x/a/banner.png"), md5 + "..png");
    EXPECT_EQ(DownloadManager::CacheFileName("https://cdn.x/a.b/pic"),
              StringUtil::GetMD5WithString("https://cdn.x/a.b/pic") + ".");
    EXPECT_EQ(DownloadManager::CacheFileName("https://cdn.x/pic."),
              StringUtil::GetMD5WithString("https://cdn.x/pic.") + ".");
}

TEST_F(DownloadManagerTest, FourRunAtOnceAndTheRestStartInOrder) {
    std::vector<std::string> done;
    for (int i = 0; i < 6; ++i) {
        manager->Download(server->url("/hold/" + std::to_string(i) + ".png"), Record(done, std::to_string(i)),
                          Handler::Buffer, "VelomarkAds/Download");
    }
    EXPECT_EQ(manager->mCurrentDownloadTask.size(), 4u);
    ASSERT_EQ(manager->mWaitDownloadTask.size(), 2u);
    EXPECT_EQ(manager->mWaitDownloadTask[0].first.url, server->url("/hold/4.png"));
    RunUntil([this] { return pictures.Paths().size() == 4; });
    EXPECT_EQ(pictures.Paths().size(), 4u);  // the two waiting ones have not gone out
    // One finishes at a time, so the server sees the waiting ones in the order they were started.
    pictures.ReleaseOne();
    RunUntil([this] { return pictures.Paths().size() == 5; });
    ASSERT_EQ(pictures.Paths().size(), 5u);
    EXPECT_EQ(pictures.Paths()[4], "/hold/4.png");  // the oldest waiting one
    pictures.Release();
    RunUntil([&] { return done.size() == 6; });
    ASSERT_EQ(done.size(), 6u);
    const std::vector<std::string> paths = pictures.Paths();
    ASSERT_EQ(paths.size(), 6u);  // each waiting request went out exactly once
    EXPECT_EQ(paths[5], "/hold/5.png");
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(fs::exists(CachePath(server->url("/hold/" + std::to_string(i) + ".png"))));
}

TEST_F(DownloadManagerTest, OneRequestServesEveryCallbackOnceAndTheCacheIsReadFromDisk) {
    const std::string url = server->url("/pic/a.png");
    std::vector<std::string> done;
    const DownloadManager::CallBack first = Record(done, "first");
    manager->Download(url, first, Handler::Buffer, "VelomarkAds/Download");
    manager->Download(url, first, Handler::Buffer, "VelomarkAds/Download");  // the same callback again
    manager->Download(url, Record(done, "second"), Handler::Buffer, "VelomarkAds/Download");
    RunUntilIdle();
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(pictures.Paths().size(), 1u);

    // Cached: read from disk with the picture handler, outside the limit of four.
    std::shared_ptr<::Image> picture;
    manager->Download(url, DownloadManager::CallBack([&](const DownloadManager::MemoryCache& c) { picture = c.tex; }),
                      Handler::Texture, "VelomarkAds/Download");
    EXPECT_TRUE(manager->mCurrentDownloadTask.empty());
    RunUntil([&] { return picture != nullptr; });
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 2);
    EXPECT_EQ(pictures.Paths().size(), 1u);
}

TEST_F(DownloadManagerTest, FailuresCallNothingStoreNothingAndTheNextDownloadStarts) {
    struct Case {
        const char* path;
        Handler handler;
    };
    const Case cases[] = {
        {"/error/a.png", Handler::Buffer},
        {"/drop/a.png", Handler::Buffer},
        {"/slow/a.png", Handler::Buffer},   // past the time-out (the server pauses 8 s)
        {"/text/a.png", Handler::Texture},  // a picture that is no picture
    };
    EXPECT_EQ(manager->mDownloadTimeOut, std::chrono::seconds(DownloadManager::DownloadTimeOut));
    manager->mDownloadTimeOut = 300ms;  // the shipped 5 s, shortened so the slow case need not wait it out
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = server->url(c.path);
        std::vector<std::string> done;
        manager->Download(url, Record(done, "bad"), c.handler, "VelomarkAds/Download");
        RunUntilIdle();
        EXPECT_TRUE(done.empty());
        EXPECT_FALSE(fs::exists(CachePath(url)));
        EXPECT_EQ(manager->mDownloadCallBack.count(url), 0u);
        // A new request registers afresh and tries again; the loop goes on.
        const std::size_t before = pictures.Paths().size();
        manager->Download(url, Record(done, "again"), c.handler, "VelomarkAds/Download");
        RunUntilIdle();
        EXPECT_EQ(pictures.Paths().size(), before + 1);
        EXPECT_TRUE(done.empty());
    }
    // Nothing half-written is left in the cache folder.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dataDir / "VelomarkAds/Download", ec)) {
        ADD_FAILURE() << "left behind: " << entry.path();
    }
}

// The cache file cannot be written (a folder stands where it goes): the download ends like a
// failed one, with no callback and nothing cached.
TEST_F(DownloadManagerTest, AFailedCacheWriteCallsNothing) {
    const std::string url = server->url("/pic/b.png");
    std::vector<std::string> done;
    manager->Download(url, Record(done, "one"), Handler::Buffer, "VelomarkAds/Download");
    RunUntilIdle();
    ASSERT_TRUE(fs::exists(CachePath(url)));
    fs::remove(CachePath(url));
    fs::create_directories(CachePath(url));  // no regular file: downloaded again, and the write fails
    manager->Download(url, Record(done, "two"), Handler::Buffer, "VelomarkAds/Download");
    RunUntilIdle();
    EXPECT_EQ(done, (std::vector<std::string>{"one"}));
    EXPECT_EQ(pictures.Paths().size(), 2u);
    EXPECT_TRUE(fs::is_directory(CachePath(url)));
    EXPECT_EQ(manager->mDownloadCallBack.count(url), 0u);
}

// A cached file that cannot be read as asked (here: a picture read of a file that holds no
// picture) fails like a failed download: no callback, nothing asked of the network, the
// callbacks dropped.
TEST_F(DownloadManagerTest, AFailedCacheReadCallsNothing) {
    const std::string url = server->url("/pic/broken.png");
    fs::create_directories(fs::path(CachePath(url)).parent_path());
    std::ofstream(CachePath(url)) << "this was never a picture";
    std::vector<std::string> done;
    manager->Download(url, Record(done, "read"), Handler::Texture, "VelomarkAds/Download");
    EXPECT_TRUE(manager->mCurrentDownloadTask.empty());  // a disk read takes no running place
    RunUntilIdle();
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(pictures.Paths().empty());
    EXPECT_EQ(manager->mDownloadCallBack.count(url), 0u);
}

// A request that waited for a place keeps the download handler it was asked with: a queued
// picture request still hands over a decoded picture.
TEST_F(DownloadManagerTest, AQueuedRequestKeepsItsDownloadHandler) {
    std::vector<std::string> done;
    for (int i = 0; i < 4; ++i) {
        manager->Download(server->url("/hold/h" + std::to_string(i) + ".png"), Record(done, "h"), Handler::Buffer,
                          "VelomarkAds/Download");
    }
    std::shared_ptr<::Image> picture;
    bool called = false;
    manager->Download(server->url("/pic/queued.png"),
                      DownloadManager::CallBack([&](const DownloadManager::MemoryCache& c) {
                          called = true;
                          picture = c.tex;
                      }),
                      Handler::Texture, "VelomarkAds/Download");
    ASSERT_EQ(manager->mWaitDownloadTask.size(), 1u);
    EXPECT_EQ(manager->mWaitDownloadTask[0].second, Handler::Texture);
    pictures.Release();
    RunUntil([&] { return called; });
    ASSERT_TRUE(called);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 2);
}

// The pump after a finished download passes over waiting requests whose files have been cached
// meanwhile (read from disk, taking no place; or, with nobody waiting for them, skipped) and
// starts the next web download in the same step.
TEST_F(DownloadManagerTest, DrainingPassesOverWaitingRequestsThatAreCachedByNow) {
    manager->mDownloadTimeOut = std::chrono::minutes(10);  // the held ones stay running, however slow the machine
    std::vector<std::string> done;
    for (int i = 0; i < 4; ++i) {
        manager->Download(server->url("/hold/r" + std::to_string(i) + ".png"), Record(done, "r"), Handler::Buffer,
                          "VelomarkAds/Download");
    }
    const std::string wanted = server->url("/pic/wanted.png");
    const std::string prefetch = server->url("/pic/prefetch.png");
    const std::string next = server->url("/pic/next.png");
    manager->Download(wanted, Record(done, "wanted"), Handler::Buffer, "VelomarkAds/Download");
    manager->Download(prefetch, DownloadManager::CallBack(), Handler::Buffer, "VelomarkAds/Download");  // nobody waits
    manager->Download(next, Record(done, "next"), Handler::Buffer, "VelomarkAds/Download");
    ASSERT_EQ(manager->mWaitDownloadTask.size(), 3u);
    // The first two waiting ones' files appear on disk while they wait (another run wrote them).
    for (const std::string& url : {wanted, prefetch}) {
        fs::create_directories(fs::path(CachePath(url)).parent_path());
        std::ofstream(CachePath(url)) << Png();
    }

    pictures.ReleaseOne();  // one place frees; the other three stay held
    RunUntil([&] { return std::count(done.begin(), done.end(), "next") == 1; });
    EXPECT_EQ(std::count(done.begin(), done.end(), "r"), 1);       // no other place was needed:
    EXPECT_EQ(manager->mCurrentDownloadTask.size(), 3u);           // the other three still hold theirs
    EXPECT_EQ(std::count(done.begin(), done.end(), "wanted"), 1);  // from the disk
    EXPECT_EQ(std::count(done.begin(), done.end(), "next"), 1);
    const std::vector<std::string> paths = pictures.Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/pic/wanted.png"), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/pic/prefetch.png"), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/pic/next.png"), 1);
    EXPECT_TRUE(manager->mWaitDownloadTask.empty());
}

// Cached pictures are read back whatever the data folder looks like: given relative to the
// working folder (--data-dir data), or with characters that mean something in an address.
class DownloadManagerFolderTest : public DownloadManagerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DownloadManagerFolderTest, CachedPicturesAreReadBack) {
    const fs::path absolute = fs::temp_directory_path() / (std::string(GetParam()) + std::to_string(::getpid()));
    fs::remove_all(absolute);
    const bool relative = std::string(GetParam()).starts_with("relative");
    Application::SetPersistentDataPath(relative ? fs::relative(absolute, fs::current_path()).string()
                                                : absolute.string());
    const std::string url = server->url("/pic/c.png");
    std::vector<std::string> done;
    manager->Download(url, Record(done, "web"), Handler::Buffer, "VelomarkAds/Download");
    RunUntilIdle();
    ASSERT_EQ(done, (std::vector<std::string>{"web"}));
    std::shared_ptr<::Image> picture;
    manager->Download(url, DownloadManager::CallBack([&](const DownloadManager::MemoryCache& c) { picture = c.tex; }),
                      Handler::Texture, "VelomarkAds/Download");
    RunUntilIdle();
    EXPECT_TRUE(picture) << "cache file " << CachePath(url);
    EXPECT_EQ(pictures.Paths().size(), 1u);  // from the disk, not the web
    fs::remove_all(absolute);
}

INSTANTIATE_TEST_SUITE_P(Folders, DownloadManagerFolderTest,
                         ::testing::Values("relative-cache-", "percent%41-cache-", "hash#question?space -cache-"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::to_string(param.index);
                         });

TEST_F(DownloadManagerTest, PicturesLargerThanAScreenAreRefused) {
    // 22 KB on disk, 4097 x 4097 pixels: 67 MB once decoded.
    const fs::path huge = fs::path(SINKHOLE_SOURCE_DIR) / "tests/adsdk/recommend/data/grey_4097x4097.png";
    const std::string url = server->url("/pic/huge.png");
    fs::create_directories(fs::path(CachePath(url)).parent_path());
    fs::copy_file(huge, CachePath(url));
    int calls = 0;
    manager->Download(url, DownloadManager::CallBack([&](const DownloadManager::MemoryCache&) { ++calls; }),
                      Handler::Texture, "VelomarkAds/Download");
    RunUntilIdle();
    EXPECT_EQ(calls, 0);

    // The same request for a picture a screen can show succeeds.
    const std::string small = server->url("/pic/small.png");
    manager->Download(small,
                      DownloadManager::CallBack([&](const DownloadManager::MemoryCache& c) { calls += c.tex ? 1 : 0; }),
                      Handler::Texture, "VelomarkAds/Download");
    RunUntilIdle();
    EXPECT_EQ(calls, 1);
}

}  // namespace
