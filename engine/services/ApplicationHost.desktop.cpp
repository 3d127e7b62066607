// The desktop host: network interfaces for reachability, xdg-open for addresses.
#include "engine/services/ApplicationHost.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/Debug.h"

extern char** environ;

namespace application_host {

NetworkReachability Reachability() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    NetworkReachability result = NetworkReachability::NotReachable;
    for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        // An interface with no address has a null ifa_addr, so this test has to come before the
        // family is read.
        if (it->ifa_addr == nullptr) continue;
        const int family = it->ifa_addr->sa_family;
        // Entries of other families, such as link-layer ones, do not count: only an IPv4 or IPv6
        // address does.
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = it->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            result = NetworkReachability::ReachableViaLocalAreaNetwork;
            // Leaves the loop rather than the function, so the list is still freed below.
            break;
        }
    }
    ::freeifaddrs(list);
    return result;
}

bool OpenAddress(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input comes from /dev/null so the opener cannot read from the terminal the application was
    // started in.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = "xdg-open";
    std::string argument = url;
    // The argument list needs writable char pointers, hence the local copies. The address is one
    // element of it, so spaces or shell characters in it are not interpreted.
    std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawnp returns the error number itself, so rc is used here and not errno.
        Debug::LogError("Application.OpenURL: cannot start xdg-open: " + std::string(std::strerror(rc)));
        return false;
    }
    // Reap the opener when it ends so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void DataFolderWritten() {}

}  // namespace application_host
