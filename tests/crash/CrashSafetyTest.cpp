// Crash safety of the files the app keeps: a child process rewrites a file version after
// version while the test kills it with SIGKILL at a random moment; afterwards the file must
// hold exactly the last version the child finished or the one it was writing, never a torn mix,
// and the app's own reader must take it without calling it damaged.
//
// The kills need real time to pass (a write is cut off only while it is running), so this test
// waits on the system clock on purpose. Each writer is killed a fixed number of times however
// long that takes; every other round waits for the child to finish a version first, so the
// share of kills that come after progress does not depend on how fast the machine is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include <zlib.h>
#include <nlohmann/json.hpp>

#include "adsdk/config/AdConfigSerializer.h"
#include "adsdk/recommend/DownloadManager.h"
#include "engine/core/Debug.h"
#include "engine/core/Image.h"
#include "engine/services/Application.h"
#include "engine/services/Prefs.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKillsPerWriter = 60;
// Only a guard against a writer that hangs: a round waits this long at most for the child's
// first finished version.
constexpr int kRoundLimitMs = 120'000;
// Big enough that one write takes many system calls' worth of time, so kills land inside it.
constexpr std::size_t kBlobBytes = 96 * 1024;

// The payload of version `v`: every byte depends on v, so a mix of two versions is visible.
std::string Blob(int v) {
    const std::string unit = "v" + std::to_string(v) + ";";
    std::string blob;
    blob.reserve(kBlobBytes + unit.size());
    while (blob.size() < kBlobBytes) blob += unit;
    return blob;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One kind of file under test. `write` runs in the child: it writes versions first+1, first+2, ...
// calling `done(v)` after each finished one. `read` runs in the parent after the kill: the
// version the folder holds, or nullopt (with *why) when it is torn or refused.
struct Writer {
    const char* name;
    std::function<void(const fs::path& folder, int first, const std::function<void(int)>& done)> write;
    std::function<std::optional<int>(const fs::path& folder, std::string* why)> read;
};

// --- preferences: the store the game keeps open, saved after every change ---

void WritePrefs(const fs::path& folder, int first, const std::function<void(int)>& done) {
    PrefsStore store(folder);
    for (int v = first + 1;; ++v) {
        store.SetInt("version", v);
        for (int k = 0; k < 20; ++k) store.SetInt("key" + std::to_string(k), v);
        store.SetString("blob", Blob(v));
        if (!store.Save()) _exit(3);
        done(v);
    }
}

std::optional<int> ReadPrefs(const fs::path& folder, std::string* why) {
    const auto json = nlohmann::json::parse(ReadAll(folder / PrefsStore::kFileName), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("version") || !json["version"].is_number_integer()) {
        *why = "prefs.json is not a complete document";
        return std::nullopt;
    }
    const int v = json["version"].get<int>();
    for (int k = 0; k < 20; ++k) {
        if (json.value("key" + std::to_string(k), -1) != v) {
            *why = "prefs.json mixes versions (key" + std::to_string(k) + ")";
            return std::nullopt;
        }
    }
    if (json.value("blob", std::string()) != Blob(v)) {
        *why = "prefs.json blob is not the one of version " + std::to_string(v);
        return std::nullopt;
    }
    // The store itself must load it as it is (a damaged file would be moved aside).
    PrefsStore store(folder);
    if (store.GetInt("version") != v || !fs::exists(folder / PrefsStore::kFileName)) {
        *why = "PrefsStore did not load version " + std::to_string(v);
        return std::nullopt;
    }
    return v;
}

// --- the working copy of the ad configuration ---

fs::path ConfigPath(const fs::path& folder) { return folder / "VelomarkAds" / "Data" / "android_config.json"; }

void WriteConfig(const fs::path& folder, int first, const std::function<void(int)>& done) {
    VelomarkAds::AdConfig config;
    for (int v = first + 1;; ++v) {
        config.mVersion = v;
        config.mRecommendJson = Blob(v);
        std::string error;
        if (!VelomarkAds::AdConfigSerializer::WriteFile(ConfigPath(folder), config, &error)) _exit(3);
        done(v);
    }
}

std::optional<int> ReadConfig(const fs::path& folder, std::string* why) {
    const VelomarkAds::StoredFormResult r = VelomarkAds::AdConfigSerializer::ReadFile(ConfigPath(folder));
    if (!r.ok()) {
        *why = "configuration refused: " +
               (r.problems.empty() ? std::string("?") : r.problems.front().key + " " + r.problems.front().message);
        return std::nullopt;
    }
    const int v = r.config->mVersion;
    if (r.config->mRecommendJson != Blob(v)) {
        *why = "configuration text is not the one of version " + std::to_string(v);
        return std::nullopt;
    }
    return v;
}

// --- a plain truncate-and-write writer: what the harness must catch ---

void WriteInPlace(const fs::path& folder, int first, const std::function<void(int)>& done) {
    for (int v = first + 1;; ++v) {
        std::ofstream out(folder / "plain.txt", std::ios::binary | std::ios::trunc);
        const std::string text = std::to_string(v) + "\n" + Blob(v);
        for (std::size_t at = 0; at < text.size(); at += 4096) {
            out.write(text.data() + at, static_cast<std::streamsize>(std::min<std::size_t>(4096, text.size() - at)));
            out.flush();
        }
        out.close();
        done(v);
    }
}

std::optional<int> ReadInPlace(const fs::path& folder, std::string* why) {
    const std::string text = ReadAll(folder / "plain.txt");
    const std::size_t eol = text.find('\n');
    if (eol == std::string::npos) {
        *why = "plain.txt has no version line";
        return std::nullopt;
    }
    const int v = std::atoi(text.substr(0, eol).c_str());
    if (text.substr(eol + 1) != Blob(v)) {
        *why = "plain.txt is torn";
        return std::nullopt;
    }
    return v;
}

// --- the picture cache of the download manager ---

// One cached address; the manager would store it as DownloadManager::CacheFileName(kPictureUrl).
constexpr const char* kPictureUrl = "http://127.0.0.1:1/pictures/full.png";
constexpr const char* kPictureFolder = "VelomarkAds/Download";  // below the persistent folder
constexpr int kPictureWidth = 128, kPictureHeight = 192;        // 96 KiB of pixels

void AppendChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    auto be32 = [&](std::uint32_t n) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(n >> shift));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(static_cast<std::uint32_t>(::crc32(0, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt))));
}

// Version v as a PNG whose every pixel depends on v (the first pixel holds v itself). Stored
// without compression, so making one costs far less than writing it.
std::vector<std::uint8_t> PicturePng(int v) {
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(kPictureHeight) * (1 + kPictureWidth * 4));
    std::uint32_t state = static_cast<std::uint32_t>(v) * 2654435761u + 1;
    for (int y = 0; y < kPictureHeight; ++y) {
        rows.push_back(0);  // filter: none
        for (int x = 0; x < kPictureWidth; ++x) {
            std::uint32_t pixel = static_cast<std::uint32_t>(v);
            if (x != 0 || y != 0) {
                state ^= state << 13, state ^= state >> 17, state ^= state << 5;
                pixel = state;
            }
            for (int b = 0; b < 4; ++b) rows.push_back(static_cast<std::uint8_t>(pixel >> (8 * b)));
        }
    }
    std::vector<std::uint8_t> packed(::compressBound(static_cast<uLong>(rows.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (::compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), Z_NO_COMPRESSION) !=
        Z_OK) {
        return {};
    }
    packed.resize(packedSize);
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    for (int n : {kPictureWidth, kPictureHeight}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(n >> shift));
    }
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

fs::path PictureCachePath(const fs::path& folder) {
    return folder / kPictureFolder / VelomarkAds::DownloadManager::CacheFileName(kPictureUrl);
}

void WritePicture(const fs::path& folder, int first, const std::function<void(int)>& done) {
    for (int v = first + 1;; ++v) {
        const std::vector<std::uint8_t> png = PicturePng(v);
        try {
            VelomarkAds::WriteDownloadCacheFile(PictureCachePath(folder), png);
        } catch (const std::exception&) {
            _exit(3);
        }
        done(v);
    }
}

std::optional<int> ReadPicture(const fs::path& folder, std::string* why) {
    // The file the manager's disk read would open for the address, not one the test assumes.
    Application::SetPersistentDataPath(folder.string());
    const fs::path cached = VelomarkAds::DownloadManager::RequestBean::For(kPictureUrl, kPictureFolder).saveFilePath;
    if (cached != PictureCachePath(folder)) {
        *why = "the manager reads " + cached.string() + ", the writer wrote " + PictureCachePath(folder).string();
        return std::nullopt;
    }
    // Anything else in the cache folder is the writer's temporary file, which may be torn; its
    // name is no cache name, so no disk read can take it for the picture.
    for (const fs::directory_entry& entry : fs::directory_iterator(cached.parent_path())) {
        if (entry.path() != cached && entry.path() != fs::path(cached.string() + ".part")) {
            *why = "unexpected file in the cache folder: " + entry.path().filename().string();
            return std::nullopt;
        }
    }
    const std::string text = ReadAll(cached);
    const Image picture = Image::Decode(std::span<const char>(text.data(), text.size()));
    if (picture.empty()) {
        *why = "the cached file is no picture: " + picture.error();
        return std::nullopt;
    }
    const std::vector<std::uint8_t>& px = picture.pixels();
    const int v = static_cast<int>(px[0] | (px[1] << 8) | (px[2] << 16) | (static_cast<std::uint32_t>(px[3]) << 24));
    const std::vector<std::uint8_t> expected = PicturePng(v);
    if (text.size() != expected.size() || std::memcmp(text.data(), expected.data(), text.size()) != 0) {
        *why = "the cached file is not the picture of version " + std::to_string(v);
        return std::nullopt;
    }
    return v;
}

const Writer kWriters[] = {
    {"prefs", WritePrefs, ReadPrefs},
    {"ad_config", WriteConfig, ReadConfig},
    {"picture_cache", WritePicture, ReadPicture},
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

struct Outcome {
    int kills = 0;
    int progressed = 0;  // kills after which the child had finished at least one new version
    std::optional<std::string> torn;
};

class CrashFolder {
public:
    explicit CrashFolder(const std::string& name) {
        path_ = fs::temp_directory_path() / ("sinkhole-crash-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~CrashFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Reads one version number from the child's pipe, waiting up to `timeoutMs`; false when the
// child closed the pipe or did not write in time.
bool ReadReport(int fd, int timeoutMs, int* version) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    return ::read(fd, version, sizeof *version) == sizeof *version;
}

// Forks a writer, kills it after a random delay, checks the folder; repeats. Even rounds kill
// within about one write of the child's start (the first write, cut anywhere); odd rounds wait
// until the child has finished a version and then kill within about one more write. Stops at the
// first torn file or after `kills` rounds.
Outcome KillRepeatedly(const Writer& writer, const fs::path& folder, int kills, std::mt19937& random) {
    Outcome outcome;
    // Version 1 is on disk before the first kill, so "the old version" always exists.
    int current = 0;
    {
        const pid_t child = ::fork();
        if (child == 0) {
            writer.write(folder, 0, [](int v) {
                if (v == 1) _exit(0);
            });
            _exit(4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            outcome.torn = "the first write failed";
            return outcome;
        }
        current = 1;
    }
    // The delay is a random share of about one write, learnt from the rounds that finished one.
    std::uniform_real_distribution<double> share(0.0, 1.2);
    double microsPerWrite = 200;
    for (int round = 0; round < kills; ++round) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            outcome.torn = "pipe failed";
            return outcome;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            const int ready = current;
            if (::write(pipeFds[1], &ready, sizeof ready) != sizeof ready) _exit(5);
            writer.write(folder, current, [fd = pipeFds[1]](int v) {
                if (::write(fd, &v, sizeof v) != sizeof v) _exit(5);
            });
            _exit(4);
        }
        ::close(pipeFds[1]);
        int reported = -1;
        int finished = 0;
        // Wait until the child runs, so the delay covers writing rather than process start.
        if (!ReadReport(pipeFds[0], kRoundLimitMs, &reported)) reported = -1;
        const auto started = std::chrono::steady_clock::now();
        bool waited = true;
        if (round % 2 == 1) {
            waited = ReadReport(pipeFds[0], kRoundLimitMs, &reported);
            if (waited) ++finished;
        }
        if (waited) {
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(share(random) * microsPerWrite)));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const double ran =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
        for (int v; ::read(pipeFds[0], &v, sizeof v) == sizeof v;) {
            reported = v;
            ++finished;
        }
        ::close(pipeFds[0]);
        ++outcome.kills;
        if (WIFEXITED(status)) {
            outcome.torn = "writer stopped by itself with status " + std::to_string(WEXITSTATUS(status));
            return outcome;
        }
        if (!waited) {
            outcome.torn = "writer finished no version within " + std::to_string(kRoundLimitMs / 1000) + " s";
            return outcome;
        }
        if (finished > 0) {
            ++outcome.progressed;
            microsPerWrite = 0.8 * microsPerWrite + 0.2 * (ran / finished);
        } else {
            // Nothing finished in the window: writes are slower than assumed (a flushing disk).
            microsPerWrite = std::min(microsPerWrite * 1.5, 100'000.0);
        }

        std::string why;
        const std::optional<int> onDisk = writer.read(folder, &why);
        if (!onDisk) {
            outcome.torn = why;
            return outcome;
        }
        // The last finished version, or the one being written when the kill came.
        if (*onDisk != reported && *onDisk != reported + 1) {
            outcome.torn = "holds version " + std::to_string(*onDisk) + " after version " + std::to_string(reported);
            return outcome;
        }
        current = *onDisk;
    }
    return outcome;
}

class CrashSafety : public testing::TestWithParam<Writer> {
protected:
    void SetUp() override { Debug::SetConsoleEnabled(false); }
    void TearDown() override { Debug::SetConsoleEnabled(true); }
};

TEST_P(CrashSafety, KilledWriterLeavesTheOldOrTheNewVersion) {
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    CrashFolder folder(GetParam().name);
    const Outcome outcome = KillRepeatedly(GetParam(), folder.path(), kKillsPerWriter, random);
    ASSERT_FALSE(outcome.torn) << GetParam().name << " after " << outcome.kills << " kills: " << *outcome.torn
                               << " (seed " << seed << ")";
    EXPECT_EQ(outcome.kills, kKillsPerWriter);
    // Half the kills came after the child had finished a new version, or the test proved nothing.
    EXPECT_GE(outcome.progressed, kKillsPerWriter / 2) << outcome.progressed << " of " << outcome.kills;
    std::printf("%s: %d kills, %d after progress\n", GetParam().name, outcome.kills, outcome.progressed);
}

INSTANTIATE_TEST_SUITE_P(Files, CrashSafety, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& param) { return std::string(param.param.name); });

// The harness itself: a writer that truncates and rewrites in place is caught quickly.
TEST(CrashHarness, CatchesAWriterThatRewritesInPlace) {
    std::mt19937 random(12345);
    CrashFolder folder("in-place");
    const Writer plain{"in_place", WriteInPlace, ReadInPlace};
    const Outcome outcome = KillRepeatedly(plain, folder.path(), 100, random);
    ASSERT_TRUE(outcome.torn) << "no torn file in " << outcome.kills << " kills";
}

}  // namespace
