/*
 * Loads a whole regular file into a string under a size limit. Read opens the path once and takes
 * type, size and contents from that one descriptor, so a path swapped midway cannot mix two files.
 * Refusals are built by Fail, which leaves the bytes empty.
 */
#include "engine/core/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace LocalFile {
namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a plain file";
}

ReadResult Fail(Status status, std::string error) {
    ReadResult r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

// Closes the descriptor on every way out.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// Uses the largest unit that divides the count evenly, so no message is rounded: 1572864 gives
// "1536 KiB" and 1500 gives "1500 bytes".
std::string SizeText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

ReadResult Read(const std::filesystem::path& path, std::size_t maxBytes) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
    Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        // Copied at once, since later library calls may overwrite errno.
        const int error = errno;
        if (error == ENOENT) return Fail(Status::Missing, "no such file");
        return Fail(Status::Unreadable, std::strerror(error));
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return Fail(Status::Unreadable, std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return Fail(Status::NotRegular, std::string("not a regular file (") + KindOf(st.st_mode) + ")");
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        return Fail(Status::TooLarge,
                    std::to_string(st.st_size) + " bytes, more than the limit of " + SizeText(maxBytes));
    }
    ReadResult result;
    result.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // One byte more than the limit allows tells a file that grew since the fstat.
    while (true) {
        // The buffer grows only when full, and by at least one byte, so the read length is never
        // zero and a return of 0 means end of file. A 100-byte file under a 1 MiB limit fills the
        // buffer, grows it to 65636, reads 0 and is trimmed to 100 below.
        if (done == result.bytes.size()) {
            if (done > maxBytes) break;
            result.bytes.resize(std::min(maxBytes + 1, done + 64 * 1024));
        }
        const ssize_t n = ::read(file.fd, result.bytes.data() + done, result.bytes.size() - done);
        // A signal came before any data, so the same read is repeated with done unchanged.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(Status::Unreadable, std::strerror(errno));
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes) return Fail(Status::TooLarge, "more than the limit of " + SizeText(maxBytes));
    result.bytes.resize(done);
    result.status = Status::Ok;
    return result;
}

}  // namespace LocalFile
