// tesmora-simfront: a simulated CTP front on two TCP ports until SIGINT or
// SIGTERM; SIGUSR1 settles the trading day and rolls to the next.
#include "sim/CommandLine.h"
#include "sim/SimFront.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <pthread.h>

using namespace Tesmora::Sim;

int main(int argc, char* argv[]) {
    CLI::App app{"A simulated CTP front: instruments, a matching engine, accounts and generated ticks behind "
                 "a trade port and a market-data port.",
                 "tesmora-simfront"};
    app.set_version_flag("--version", "tesmora-simfront " TESMORA_VERSION);
    SimConfig config;
    AddOptions(app, config);
    CLI11_PARSE(app, argc, argv);

    // A shell starts background jobs with SIGINT ignored, and an ignored signal never reaches sigwait:
    // a handler makes both signals count. They are taken by sigwait below, so every thread the front
    // starts inherits them blocked.
    std::signal(SIGINT, [](int) {});
    std::signal(SIGTERM, [](int) {});
    std::signal(SIGUSR1, [](int) {});
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<SimFront> created;
    try {
        created = std::make_unique<SimFront>(config);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tesmora-simfront: %s\n", error.what());
        return 1;
    }
    SimFront& front = *created;
    if (!front.Start()) {
        std::fprintf(stderr, "tesmora-simfront: cannot listen on %s ports %u and %u\n",
                     config.Address.c_str(), unsigned(config.TradePort), unsigned(config.MarketPort));
        return 1;
    }
    int received = 0;
    while (sigwait(&signals, &received) == 0 && received == SIGUSR1) {
        std::printf("sim: SIGUSR1 received, settling the day\n");
        std::fflush(stdout);
        front.Settle();
    }
    std::printf("sim: %s received, stopping\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    front.Stop();
    return 0;
}
