// The gateway program as an operator starts it: what it refuses, and what it
// says about whom its proxies let in.
#include "support/FreePort.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace Tesmora::Testing;

namespace {

struct ProgramRun {
    int ExitCode = -1;
    std::string Output; // standard output and error together
};

// Runs the gateway with the arguments, on free proxy ports and a front that
// is not there, until it ends by itself.
// The gateway's command line with the arguments, on free proxy ports and a
// front that is not there.
std::string GatewayCommand(const std::string& arguments, const std::string& cache) {
    // The library by its path: under AddressSanitizer, dlopen is called from
    // the sanitizer's runtime, which the program's RUNPATH does not cover.
    return std::string(TESMORA_GATEWAY) + " --library " + TESMORA_CTP_LIBRARY +
           " --trade-front tcp://127.0.0.1:" + std::to_string(FreePort()) +
           " --market-front tcp://127.0.0.1:" + std::to_string(FreePort()) + " --trade-proxy-port " +
           std::to_string(FreePort()) + " --market-proxy-port " + std::to_string(FreePort()) + " --cache " +
           cache + "/ --status 0 " + arguments;
}

// Runs a shell command until it ends by itself.
ProgramRun RunCommand(const std::string& command) {
    ProgramRun run;
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr) {
        return run;
    }
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, output)) > 0) {
        run.Output.append(buffer, read);
    }
    const int status = ::pclose(output);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs the gateway with the arguments until it ends by itself.
ProgramRun RunGateway(const std::string& arguments, const std::string& cache) {
    return RunCommand(GatewayCommand(arguments, cache) + " 2>&1");
}

} // namespace

// Anyone who reaches an open proxy trades the account: beyond loopback the
// gateway wants a users file, or the operator's word that it is meant.
TEST(GatewayProgram, ProxiesBeyondLoopbackNeedAUsersFileOrTheOperatorsWord) {
    TempFolder folder;
    const std::string users = folder.Path() + "/users";
    std::ofstream(users) << "# none yet\n";
    struct Case {
        const char* Name;
        std::string Arguments;
        int ExitCode;
        const char* Says;
    };
    const Case cases[] = {
        {"loopback by default", "--duration 1", 0, "proxies on 127.0.0.1 let in any login, from any address"},
        {"every address, nobody checked", "--proxy-ip 0.0.0.0 --duration 1", 1,
         "refusing to start: the proxies would listen on 0.0.0.0 and accept any login"},
        {"every address, meant", "--proxy-ip 0.0.0.0 --allow-open-proxy --duration 1", 0,
         "let in any login, from any address (open proxy, as --allow-open-proxy says)"},
        {"every address, a users file", "--proxy-ip 0.0.0.0 --proxy-users " + users + " --duration 1", 0,
         "let in the users of "},
        {"an allow-list", "--proxy-allow-from 127.0.0.1,10.0.0.0/8 --duration 1", 0,
         "from 127.0.0.1,10.0.0.0/8 only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ProgramRun run = RunGateway(c.Arguments, folder.Path());
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Output;
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find("$6$"), std::string::npos) << "no hash is printed";
    }
}

// SIGUSR2 creates the halt file, and only ever halts; --resume with the same
// TOML file removes it and says so. The [risk] table reaches the adapter.
TEST(GatewayProgram, SIGUSR2HaltsAndOnlyAnOperatorResumes) {
    TempFolder folder;
    const std::string config = folder.Path() + "/gateway.toml";
    const std::string haltFile = folder.Path() + "/halted-now";
    std::ofstream(config) << "[risk]\nself-trade = true\nmax-cancels-per-instrument = 500\nhalt-file = \""
                          << haltFile << "\"\n";
    const std::string log = folder.Path() + "/out";
    // Each signal once the gateway said it is ready for it.
    const auto waitFor = [&](const std::string& text) {
        return "for i in $(seq 400); do grep -q '" + text + "' " + log + " && break; sleep 0.05; done; ";
    };
    const ProgramRun run = RunCommand(
        GatewayCommand("--config " + config + " --duration 30", folder.Path()) + " > " + log +
        " 2>&1 & pid=$!; " + waitFor("risk rules") + "kill -USR2 $pid; " + waitFor("trading halted") +
        "kill -USR2 $pid; sleep 0.2; kill -TERM $pid; " + "wait $pid; cat " + log);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(
        run.Output.find("risk rules: MaxCancelsPerInstrument=500 SelfTrade=true; halt file " + haltFile),
        std::string::npos)
        << run.Output;
    const std::string halted = "SIGUSR2 received: trading halted until " + haltFile + " is removed";
    const size_t first = run.Output.find(halted);
    ASSERT_NE(first, std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find(halted, first + 1), std::string::npos) << "the second SIGUSR2 halts again";
    EXPECT_TRUE(std::ifstream(haltFile).good()) << "the halt outlives the gateway";

    const ProgramRun resumed = RunGateway("--resume --config " + config, folder.Path());
    EXPECT_EQ(resumed.ExitCode, 0);
    EXPECT_NE(resumed.Output.find("trading resumes: removed " + haltFile), std::string::npos)
        << resumed.Output;
    EXPECT_FALSE(std::ifstream(haltFile).good());
    const ProgramRun again = RunGateway("--resume --config " + config, folder.Path());
    EXPECT_EQ(again.ExitCode, 0);
    EXPECT_NE(again.Output.find("not halted"), std::string::npos) << again.Output;
}
