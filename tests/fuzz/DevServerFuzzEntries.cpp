/*
 * Turns raw bytes into a parsed request head, hands it to a development server and aborts if the
 * file it answers with lies outside the served root. The server and its folder tree are built at
 * the first input and shared by later ones in the same process, so inputs run against one common
 * tree.
 */
#include "tests/fuzz/DevServerFuzzEntries.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/devserver/DevServer.h"

namespace fs = std::filesystem;

namespace DevServerFuzz {
namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

struct Fixture {
    // The process id keeps parallel runs apart. Members initialise in declaration order, so base
    // and root must stay above server, whose constructor argument uses both.
    fs::path base = fs::temp_directory_path() / ("sinkhole-fuzz-devserver-" + std::to_string(::getpid()));
    fs::path root = base / "root";
    devserver::DevServer server;

    Fixture() : server(Make(base, root)) {}
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    static devserver::DevServerOptions Make(const fs::path& base, const fs::path& root) {
        std::error_code ec;
        fs::remove_all(base, ec);
        fs::create_directories(root / "pictures");
        std::ofstream(root / "pictures" / "a.png") << "PNG";
        std::ofstream(root / "config.json") << R"({"pic":"{base}/pictures/a.png"})";
        std::ofstream(base / "secret.txt") << "secret";
        fs::create_symlink(base / "secret.txt", root / "out", ec);
        return devserver::DevServerOptions{root, {}, "US"};
    }
};

}  // namespace

void RequestHead(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    const std::string head(reinterpret_cast<const char*>(data), size);
    const devserver::HttpRequest request = devserver::HttpServer::ParseHead(head);
    // A decoded path never holds a NUL (an encoded one is refused).
    Require(request.path.find('\0') == std::string::npos);
    if (request.method.empty() || request.target.empty() || request.target[0] != '/') return;
    const devserver::HttpResponse response = fixture.server.Handle(request);
    if (response.file.empty()) return;
    // Both sides are resolved through symlinks, otherwise a temp folder that is itself reached by
    // a link would not match.
    const fs::path canonicalRoot = fs::weakly_canonical(fixture.root);
    const fs::path file = fs::weakly_canonical(response.file);
    auto r = canonicalRoot.begin();
    auto f = file.begin();
    // Compared component by component, not as text: /x/rootlet must not pass as lying inside
    // /x/root.
    for (; r != canonicalRoot.end(); ++r, ++f) Require(f != file.end() && *r == *f);
}

}  // namespace DevServerFuzz
