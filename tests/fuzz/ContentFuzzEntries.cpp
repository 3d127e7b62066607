#include "tests/fuzz/ContentFuzzEntries.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/core/Debug.h"
#include "engine/core/Image.h"
#include "engine/services/Prefs.h"
#include "game/levels/ContentLoader.h"

namespace fs = std::filesystem;

namespace SinkholeFuzz {
namespace {

std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property that must hold for any input; abort() makes the fuzzer report it.
void Require(bool ok) {
    if (!ok) std::abort();
}

// The loaders report every bad input through Debug; millions of inputs must not flood stderr.
void Quiet() {
    static const bool once = [] {
        Debug::SetConsoleEnabled(false);
        return true;
    }();
    (void)once;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shipped item database, so the per-shape checks of the level loader run too.
const LevelItemsDatabase& ShippedItems() {
    static const LevelItemsDatabase items = [] {
        ContentReport report;
        return LoadLevelItemsDatabase(fs::path(SINKHOLE_SOURCE_DIR) / "assets" / ContentPaths::Items, report);
    }();
    return items;
}

void CheckLevels(std::string_view text, const LevelItemsDatabase* items) {
    ContentReport report;
    const LevelsDatabase database = ParseLevelsDatabase(text, "levels.json", report, items);
    Require(database.LevelsAmount() > 0 || report.HasErrors());
    if (database.LevelsAmount() == 0) return;
    // Broken levels (no items) keep their places and were reported; at least one level plays.
    Require(database.UsableLevelsAmount() > 0);
    const int broken = database.LevelsAmount() - database.UsableLevelsAmount();
    Require(broken == 0 || report.HasErrors());
    // Whatever was accepted is written as a file that reads back the same (each broken level
    // reported once again) and writes the same.
    const std::string written = WriteLevelsDatabase(database);
    ContentReport again;
    const LevelsDatabase reread = ParseLevelsDatabase(written, "levels.json", again, items);
    Require(again.ErrorCount() == broken);
    Require(reread.LevelsAmount() == database.LevelsAmount());
    Require(WriteLevelsDatabase(reread) == written);
}

// One scratch folder per process, emptied before every input and removed at exit.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        path_ = base / ("sinkhole-fuzz-prefs-" + std::to_string(::getpid()));
        fs::create_directories(path_, ec);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& Clean() {
        std::error_code ec;
        for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) fs::remove_all(it->path());
        return path_;
    }

private:
    fs::path path_;
};

// Names in `folder` other than prefs.json.
int OtherFiles(const fs::path& folder, std::string* onlyContent) {
    int count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() == PrefsStore::kFileName) continue;
        ++count;
        if (onlyContent) *onlyContent = ReadAll(it->path());
    }
    return count;
}

}  // namespace

void LevelsFile(const std::uint8_t* data, std::size_t size) {
    Quiet();
    const std::string_view text = Text(data, size);
    CheckLevels(text, nullptr);
    CheckLevels(text, &ShippedItems());
}

void PrefsFile(const std::uint8_t* data, std::size_t size) {
    Quiet();
    static ScratchFolder scratch;
    const fs::path& folder = scratch.Clean();
    const std::string original(Text(data, size));
    {
        std::ofstream out(folder / PrefsStore::kFileName, std::ios::binary);
        out << original;
    }
    PrefsStore store(folder);
    std::string aside;
    if (fs::exists(folder / PrefsStore::kFileName)) {
        // Read as it is: left untouched, nothing set aside, nothing to write.
        Require(ReadAll(folder / PrefsStore::kFileName) == original);
        Require(OtherFiles(folder, nullptr) == 0);
        Require(!store.dirty());
    } else {
        // Damaged: the exact bytes are kept aside for recovery.
        Require(OtherFiles(folder, &aside) == 1);
        Require(aside == original);
    }
    // What was kept is saved and reads back as the same content.
    store.SetString("fuzz", "x");
    Require(store.Save());
    const std::string saved = ReadAll(folder / PrefsStore::kFileName);
    PrefsStore reread(folder);
    Require(!reread.dirty());
    Require(reread.GetString("fuzz") == "x");
    reread.SetString("fuzz", "x");
    Require(reread.Save());
    Require(ReadAll(folder / PrefsStore::kFileName) == saved);
}

void PictureBytes(const std::uint8_t* data, std::size_t size) {
    const Image image = Image::Decode(std::span<const std::uint8_t>(data, size));
    if (image.empty()) {
        Require(!image.error().empty());
        return;
    }
    Require(image.error().empty());
    Require(std::int64_t{image.width()} * image.height() <= Image::kMaxPixels);
    Require(image.pixels().size() == std::size_t(image.width()) * std::size_t(image.height()) * 4);
    // Re-encoded as PNG (lossless), a small picture decodes to the very same pixels.
    if (std::int64_t{image.width()} * image.height() > 256 * 256) return;
    const std::vector<std::uint8_t> png = image.EncodePng();
    Require(!png.empty());
    const Image back = Image::Decode(std::span<const std::uint8_t>(png));
    Require(back.width() == image.width() && back.height() == image.height() && back.pixels() == image.pixels());
}

}  // namespace SinkholeFuzz
