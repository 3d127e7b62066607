#include "platform/analytics/JsonLinesFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace {
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

JsonLinesFile::JsonLinesFile(std::filesystem::path path, std::int64_t syncIntervalMs)
    : path_(std::move(path)), syncIntervalMs_(syncIntervalMs) {
    std::error_code ec;
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) {
        error_ = "cannot create " + path_.parent_path().string() + ": " + ec.message();
        return;
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) error_ = "cannot open " + path_.string() + ": " + std::strerror(errno);
    lastSyncMs_ = SteadyMs();
}

JsonLinesFile::~JsonLinesFile() {
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
    }
}

bool JsonLinesFile::Append(const std::string& line) {
    std::string data = line;
    data.push_back('\n');
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return false;
    // Only this object appends to the file in this process, so the end before the write is the
    // place to cut back to if the write comes up short.
    struct stat st {};
    const off_t before = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    ssize_t n;
    do {
        n = ::write(fd_, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(data.size())) {
        error_ = n < 0 ? std::string("write failed: ") + std::strerror(errno) : "short write";
        if (n > 0 && before >= 0) (void)::ftruncate(fd_, before);
        return false;
    }
    unsynced_ = true;
    const std::int64_t now = SteadyMs();
    if (syncIntervalMs_ <= 0 || now - lastSyncMs_ >= syncIntervalMs_) {
        ::fdatasync(fd_);
        lastSyncMs_ = now;
        unsynced_ = false;
    }
    return true;
}

void JsonLinesFile::Flush() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0 && unsynced_) {
        ::fdatasync(fd_);
        unsynced_ = false;
        lastSyncMs_ = SteadyMs();
    }
}

std::string JsonLinesFile::UtcTime(std::int64_t unixMillis) {
    const std::int64_t millis = ((unixMillis % 1000) + 1000) % 1000;
    const auto seconds = static_cast<std::time_t>((unixMillis - millis) / 1000);
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z", fmt::gmtime(seconds), millis);
}
