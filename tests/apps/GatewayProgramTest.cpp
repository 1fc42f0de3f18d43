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
ProgramRun RunGateway(const std::string& arguments, const std::string& cache) {
    // The library by its path: under AddressSanitizer, dlopen is called from
    // the sanitizer's runtime, which the program's RUNPATH does not cover.
    const std::string command = std::string(TESMORA_GATEWAY) + " --library " + TESMORA_CTP_LIBRARY +
                                " --trade-front tcp://127.0.0.1:" + std::to_string(FreePort()) +
                                " --market-front tcp://127.0.0.1:" + std::to_string(FreePort()) +
                                " --trade-proxy-port " + std::to_string(FreePort()) +
                                " --market-proxy-port " + std::to_string(FreePort()) + " --cache " + cache +
                                "/ --status 0 " + arguments + " 2>&1";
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
