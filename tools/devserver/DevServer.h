#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tools/devserver/ConfigChurn.h"
#include "tools/devserver/HttpServer.h"

namespace devserver {

// What the development backend answers, by path:
//   /config?method=get_config&app_id=..  the file `configFile` (server form of the ad
//                                         configuration); "{base}" in it becomes this server's
//                                         own address, so picture links point back here; with
//                                         `churnSeed`, every answer changed (ConfigChurn.h)
//   /country                              {"status":"success","countryCode":COUNTRY,...}
//   /remote_config                        ROOT/remote_config.json (key/value pairs)
//   anything else                         the file ROOT/path, if it stays inside ROOT
// A path that escapes ROOT ("..", a symlink out of it) gets 403; a missing file 404.
struct DevServerOptions {
    std::filesystem::path root;
    std::filesystem::path configFile;  // empty: ROOT/config.json
    std::string country = "US";
    // Non-empty: one line per answered request is appended here, "METHOD TARGET STATUS", the
    // target as sent with control bytes written as \xNN (so a line is always one request).
    std::filesystem::path requestLog{};
    // Set: configuration churn for soak runs, drawn from this seed.
    std::optional<std::uint64_t> churnSeed{};
};

class DevServer {
public:
    explicit DevServer(DevServerOptions options);

    bool Start(std::uint16_t port, std::string* error = nullptr);
    void Stop() { server_.Stop(); }
    std::uint16_t port() const { return server_.port(); }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port()); }

    // The answer to one request (also used directly by tests).
    HttpResponse Handle(const HttpRequest& request) const;

    // ROOT/relative when that file lies inside ROOT after resolving "..", "." and symlinks;
    // empty otherwise.
    static std::filesystem::path ResolveInside(const std::filesystem::path& root, const std::string& relative);

private:
    HttpResponse ServeFile(const std::filesystem::path& file) const;
    void LogRequest(const HttpRequest& request, const HttpResponse& response);

    DevServerOptions options_;
    std::mutex logMutex_;  // the connection threads append to options_.requestLog one at a time
    std::filesystem::path canonicalRoot_;
    std::unique_ptr<ConfigChurn> churn_;
    HttpServer server_;
};

}  // namespace devserver
