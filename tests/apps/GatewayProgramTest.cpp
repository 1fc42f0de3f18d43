// The gateway program as an operator starts it: what it refuses, and what it
// says about whom its proxies let in.
#include "apps/GatewayRun.h"
#include "support/FreePort.h"
#include "support/TempFolder.h"

#include "sim/SimFront.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace Tesmora::Testing;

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

// What an operator sees when the gateway cannot go on: each failure names what
// is wrong and what to do, and the gateway exits non-zero so that a service
// manager acts. A front that is down is no such failure: the gateway says why
// it cannot reach it and keeps running.
TEST(GatewayProgram, EachFailureSaysWhatIsWrongAndEndsTheGateway) {
    TempFolder folder;
    Tesmora::Sim::SimConfig config;
    config.TradePort = 0;
    config.MarketPort = 0;
    config.TickMilliseconds = 0;
    Tesmora::Sim::SimFront front(config);
    ASSERT_TRUE(front.Start());
    const std::string simFronts = "--trade-front tcp://127.0.0.1:" + std::to_string(front.TradePort()) +
                                  " --market-front tcp://127.0.0.1:" + std::to_string(front.MarketPort());
    // A port another program holds, as a second gateway finds the first's.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string held = std::to_string(ntohs(address.sin_port));
    const std::string file = folder.Path() + "/gateway.toml";

    const std::string wrongPassword = folder.Path() + "/password";
    std::ofstream(wrongPassword) << "not-the-password\n";
    struct Case {
        const char* Name;
        std::string File; // the TOML file's text; empty: no --config
        std::string Arguments;
        bool AtTheFront;
        int ExitCode;
        std::vector<std::string> Says;
    };
    const Case cases[] = {
        {"unknown key",
         "user = \"1001\"\ntrade_front = \"tcp://127.0.0.1:1\"\n",
         "",
         false,
         2,
         {file + ":2: unknown key 'trade_front'; the nearest known key is 'trade-front'"}},
        {"unknown table",
         "[riks]\nself-trade = true\n",
         "",
         false,
         2,
         {file + ":1: unknown table [riks]; the nearest known table is '[risk]'"}},
        {"bad value",
         "trade-proxy-port = \"abc\"\n",
         "",
         false,
         2,
         {file + ":1: trade-proxy-port = 'abc': expected a whole number in [1 - 65535]"}},
        {"value out of range",
         "proxy-idle-seconds = -5\n[risk]\nmax-order-volume = 5\n",
         "",
         false,
         2,
         {file + ":1: proxy-idle-seconds: Value -5 not in range 0 to 1000000"}},
        {"unknown unit",
         "nats-stream-max-age = \"5y\"\n",
         "",
         false,
         2,
         {file + ":1: nats-stream-max-age: y unit not recognized"}},
        {"subject prefix",
         "nats = \"nats://127.0.0.1:1\"\nnats-prefix = \"acme.*\"\n",
         "",
         false,
         2,
         {file + ":2: nats-prefix: 'acme.*' cannot head subjects"}},
        {"syntax error",
         "trade-front = tcp://x\n",
         "",
         false,
         2,
         {file + ":1:", "TOML syntax error", "texts need double quotes: trade-front = \"tcp://x\""}},
        {"port in use",
         "",
         "--trade-proxy-port " + held + " --duration 20",
         false,
         1,
         {"trade Open Failed [ErrSocket 127.0.0.1:" + held + ": Address already in use]",
          "the trade proxy cannot listen on 127.0.0.1:" + held + ": Address already in use",
          "choose another trade-proxy-port; exiting"}},
        {"login refused",
         "",
         "--password wrong --duration 20",
         true,
         1,
         {"trade Login Failed [ErrUndefined 3 CTP:", "the trade front refused the login",
          "check the broker (9999) and user (1001), the password, and the app-id and auth-code"}},
        {"password file missing",
         "",
         "--password-file " + folder.Path() + "/none --duration 20",
         false,
         2,
         {folder.Path() + "/none: cannot read the password file"}},
        {"password from its file",
         "",
         "--password-file " + wrongPassword + " --duration 20",
         true,
         1,
         {"the trade front refused the login"}},
        {"configuration readable by others",
         "status = 0\n",
         "",
         false,
         0,
         {file + " is readable by every user of this machine", "chmod 0640 " + file}},
        {"front unreachable",
         "",
         "--duration 6",
         false,
         0,
         {"trade front unreachable: tcp://127.0.0.1:", ": connection refused",
          "the API tries again by itself every few seconds", "gateway: closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string arguments = c.Arguments;
        if (!c.File.empty()) {
            // Bounded, should the file be read after all.
            std::ofstream(file, std::ios::trunc) << c.File;
            arguments += " --duration 5 --config " + file;
        }
        // The later of two equal options wins: a case's port replaces the free one.
        const ProgramRun run = RunGateway(arguments, folder.Path(), c.AtTheFront ? simFronts : "");
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Output;
        for (const std::string& says : c.Says) {
            EXPECT_NE(run.Output.find(says), std::string::npos) << says << "\n" << run.Output;
        }
    }
    ::close(holder);
}

// Under systemd each line carries its syslog priority, so that the journal
// can tell the failures from the rest; elsewhere lines are as they were.
TEST(GatewayProgram, UnderTheJournalEachLineCarriesItsPriority) {
    TempFolder folder;
    const std::string password = folder.Path() + "/password";
    std::ofstream(password) << "123456\n";
    ::chmod(password.c_str(), 0640);
    // One port for both proxies: the market side's Open fails.
    const uint16_t port = FreePort();
    const std::string arguments = "--duration 1 --password-file " + password + " --trade-proxy-port " +
                                  std::to_string(port) + " --market-proxy-port " + std::to_string(port);
    const ProgramRun journal =
        RunCommand("JOURNAL_STREAM=8:1234 " + GatewayCommand(arguments, folder.Path()) + " 2>&1");
    EXPECT_NE(journal.Output.find("<6>gateway: library trace lines go to /dev/null"), std::string::npos)
        << journal.Output;
    EXPECT_NE(journal.Output.find("<3>gateway: market Open Failed [ErrSocket"), std::string::npos)
        << journal.Output;
    EXPECT_NE(journal.Output.find("<3>gateway: the market proxy cannot listen"), std::string::npos)
        << journal.Output;
    EXPECT_EQ(journal.Output.find("readable by every user"), std::string::npos) << "the file is 0640";
    const ProgramRun plain = RunGateway(arguments, folder.Path());
    EXPECT_EQ(plain.Output.find("<6>"), std::string::npos) << plain.Output;
    EXPECT_EQ(plain.Output.rfind("gateway: library trace lines", 0), 0u) << plain.Output;
}
