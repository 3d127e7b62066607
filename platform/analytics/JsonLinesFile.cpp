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
    // O_RDWR: the last byte is read back below. O_NONBLOCK: a FIFO in its place must not hang.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ < 0) {
        error_ = "cannot open " + path_.string() + ": " + std::strerror(errno);
    } else if (struct stat st{}; ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = "cannot use " + path_.string() + ": not a regular file";
        ::close(fd_);
        fd_ = -1;
    } else if (char last = '\n'; st.st_size > 0 && ::pread(fd_, &last, 1, st.st_size - 1) == 1 && last != '\n') {
        // A run that ended inside a line (a crash of the machine, a full disk): the next line
        // must not be glued to that broken one.
        startNewLine_ = true;
    }
    lastSyncMs_ = SteadyMs();
}

JsonLinesFile::~JsonLinesFile() {
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
    }
}

bool JsonLinesFile::Append(const std::string& line) {
    MutexLock lock(mutex_);
    if (fd_ < 0) return false;
    std::string data = startNewLine_ ? "\n" + line : line;
    data.push_back('\n');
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
    startNewLine_ = false;
    const std::int64_t now = SteadyMs();
    if (syncIntervalMs_ <= 0 || now - lastSyncMs_ >= syncIntervalMs_) {
        ::fdatasync(fd_);
        lastSyncMs_ = now;
        unsynced_ = false;
    }
    return true;
}

void JsonLinesFile::Flush() {
    MutexLock lock(mutex_);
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
