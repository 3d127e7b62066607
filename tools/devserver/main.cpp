// sinkhole-devserver --port P --root DIR: the development backend on 127.0.0.1 (see DevServer.h).
// Prints "listening on http://127.0.0.1:PORT" once serving; --port-file also writes the port
// there (for scripts that ask for port 0); --request-log appends each request to a file. Ends on
// SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "tools/devserver/DevServer.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Sinkhole development backend (configuration, country, remote config, pictures) on 127.0.0.1"};
    int port = 0;
    devserver::DevServerOptions options;
    std::string portFile;
    cli.add_option("--port", port, "TCP port on 127.0.0.1 (0: a free one)")->check(CLI::Range(0, 65535));
    cli.add_option("--root", options.root, "Folder served")->required()->check(CLI::ExistingDirectory);
    cli.add_option("--config", options.configFile,
                   "Server-form configuration answered to /config (default ROOT/config.json)");
    cli.add_option("--country", options.country, "Country code answered to /country");
    cli.add_option("--port-file", portFile, "Write the bound port to this file");
    cli.add_option("--request-log", options.requestLog,
                   "Append one line per request (METHOD TARGET STATUS) to this file");
    cli.add_option_function<std::uint64_t>(
        "--churn", [&options](std::uint64_t seed) { options.churnSeed = seed; },
        "Soak: answer every configuration request with a higher version and changed ad unit lists, "
        "switches, caps and intervals, drawn from this seed");
    CLI11_PARSE(cli, argc, argv);

    devserver::DevServer server(options);
    std::string error;
    if (!server.Start(static_cast<std::uint16_t>(port), &error)) {
        std::cerr << "sinkhole-devserver: " << error << "\n";
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (!portFile.empty()) {
        // A script waits for this file; one that cannot be written must not leave it waiting.
        std::ofstream out(portFile);
        if (!(out << server.port() << "\n") || !out.flush()) {
            std::cerr << "sinkhole-devserver: cannot write the port to " << portFile << "\n";
            server.Stop();
            return 1;
        }
    }
    std::cout << "listening on " << server.baseUrl() << std::endl;
    while (!gStop) ::pause();
    server.Stop();
    return 0;
}
