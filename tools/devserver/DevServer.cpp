/*
 * Answers HTTP requests from a local folder: /config comes from a configuration file, optionally
 * varied by ConfigChurn, /country is built in code, and other paths map to files under the root.
 * The HTTP server calls the handler set in the constructor, which runs Handle and then writes the
 * log line. File requests pass through ResolveInside, which yields an empty path for a refusal,
 * and ServeFile turns the result into a status. Start must succeed before clients can connect.
 */
#include "tools/devserver/DevServer.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace devserver {
namespace fs = std::filesystem;
namespace {

// The match is case-sensitive, so "a.PNG" is sent as plain bytes.
std::string ContentType(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".json") return "application/json; charset=utf-8";
    return "application/octet-stream";
}

// `out` is left as it was when the file cannot be opened.
bool ReadFile(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return static_cast<bool>(in) || in.eof();
}

HttpResponse Text(int status, std::string body) { return {status, "text/plain; charset=utf-8", std::move(body)}; }

}  // namespace

DevServer::DevServer(DevServerOptions options)
    : options_(std::move(options)), server_([this](const HttpRequest& r) {
          // Logged before the answer is sent, so the line shows the status Handle chose, not
          // whether the client received it.
          HttpResponse response = Handle(r);
          if (!options_.requestLog.empty()) LogRequest(r, response);
          return response;
      }) {
    std::error_code ec;
    // With an error code this does not throw, and a missing folder is accepted here; Start reports
    // it instead.
    canonicalRoot_ = fs::weakly_canonical(options_.root, ec);
    if (options_.configFile.empty()) options_.configFile = options_.root / "config.json";
    // Without a seed churn_ stays null, and the configuration is served with its values unchanged.
    if (options_.churnSeed) churn_ = std::make_unique<ConfigChurn>(*options_.churnSeed);
}

bool DevServer::Start(std::uint16_t port, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(canonicalRoot_, ec)) {
        if (error) *error = "root folder " + options_.root.string() + " does not exist";
        return false;
    }
    return server_.Start(port, error);
}

// Control bytes are escaped so that a request cannot break its log line: a newline in the target
// is written as \x0a.
void DevServer::LogRequest(const HttpRequest& request, const HttpResponse& response) {
    std::string line;
    for (const std::string* part : {&request.method, &request.target}) {
        for (const char c : *part) {
            // Plain char may be signed; without the cast, bytes from 0x80 up would be negative,
            // pass the < 0x20 test and index outside kHex.
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b == 0x7f) {
                static constexpr char kHex[] = "0123456789abcdef";
                line += "\\x";
                line += kHex[b >> 4];
                line += kHex[b & 15];
            } else {
                line += c;
            }
        }
        line += ' ';
    }
    line += std::to_string(response.status) + "\n";
    // The lock spans opening, writing and closing, so lines of concurrent requests do not mix.
    std::lock_guard lock(logMutex_);
    // Opened per line and closed again: a reader sees every finished line, also while serving.
    std::ofstream(options_.requestLog, std::ios::app | std::ios::binary) << line;
}

// Returns the canonical path of something strictly below `root`, or an empty path for everything
// else, errors included. The file itself need not exist.
fs::path DevServer::ResolveInside(const fs::path& root, const std::string& relative) {
    if (relative.empty() || relative.find('\0') != std::string::npos) return {};
    std::error_code ec;
    // Both sides are made canonical, otherwise a root reached through a symlink would never match
    // its own files.
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return {};
    // Strip leading slashes so the path cannot be absolute, then resolve it as the OS would.
    std::size_t first = relative.find_first_not_of('/');
    if (first == std::string::npos) return {};
    // Symlinks in the existing part are followed, so a link that leads out of the root shows its
    // real target to the comparison below.
    const fs::path candidate = fs::weakly_canonical(base / relative.substr(first), ec);
    if (ec) return {};
    // Compared name by name, not as text: /srv/rootkit/a begins with the text /srv/root, but
    // "rootkit" differs from "root".
    auto b = base.begin(), c = candidate.begin();
    for (; b != base.end(); ++b, ++c) {
        if (c == candidate.end() || *b != *c) return {};
    }
    if (c == candidate.end()) return {};  // the root itself is no file
    return candidate;
}

HttpResponse DevServer::ServeFile(const fs::path& file) const {
    std::error_code ec;
    if (file.empty()) return Text(403, "path leaves the served folder\n");
    // Folders and missing files both give 404; the error code keeps the check from throwing.
    if (!fs::is_regular_file(file, ec)) return Text(404, "not found\n");
    // Streamed by the server while it is sent: a big file never sits in memory.
    return {200, ContentType(file), {}, file};
}

HttpResponse DevServer::Handle(const HttpRequest& request) const {
    if (request.path.empty()) return Text(400, "malformed path\n");
    if (request.path == "/config") {
        auto method = request.query.find("method");
        if (method == request.query.end() || method->second != "get_config")
            return Text(400, "method must be get_config\n");
        // Only presence is checked, not the values; the answer names the first missing key.
        for (const char* key : {"app_id", "version_code", "version_name", "country_code", "lang_code", "platform"}) {
            if (request.query.find(key) == request.query.end()) return Text(400, std::string("missing ") + key + "\n");
        }
        std::string body;
        // Read anew for each request, so an edited file takes effect without a restart.
        if (!ReadFile(options_.configFile, body))
            return Text(404, "no configuration file " + options_.configFile.string() + "\n");
        if (churn_) {
            try {
                body = churn_->Next(body);
            } catch (const std::exception& e) {
                // A file that ConfigChurn cannot parse becomes a 500 here instead of an exception
                // in the server.
                return Text(500, std::string("cannot change the configuration: ") + e.what() + "\n");
            }
        }
        const std::string base = baseUrl();
        // 6 is the length of "{base}". The search goes on behind the inserted address, so inserted
        // text is not scanned again.
        for (std::size_t at = body.find("{base}"); at != std::string::npos;
             at = body.find("{base}", at + base.size())) {
            body.replace(at, 6, base);
        }
        return {200, "application/json; charset=utf-8", std::move(body)};
    }
    if (request.path == "/country") {
        nlohmann::json answer = {{"status", "success"}, {"country", "Development"}, {"countryCode", options_.country},
                                 {"region", ""},        {"regionName", ""},         {"timezone", "UTC"}};
        return {200, "application/json; charset=utf-8", answer.dump()};
    }
    if (request.path == "/remote_config") return ServeFile(ResolveInside(options_.root, "remote_config.json"));
    // /config.json also lands here and, if it lies in the root, is sent as it is on disk, with
    // "{base}" not replaced.
    return ServeFile(ResolveInside(options_.root, request.path));
}

}  // namespace devserver
