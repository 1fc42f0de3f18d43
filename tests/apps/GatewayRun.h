#pragma once

// Runs the gateway program, as an operator or a service manager does, and
// collects what it says.
#include "support/FreePort.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace Tesmora {
namespace Testing {

struct ProgramRun {
    int ExitCode = -1;
    std::string Output; // standard output and error together
};

// The gateway loads the library with dlopen, so the library's thread-local
// storage is dynamic; LeakSanitizer's exit check crashes now and then while
// it scans those blocks ("Tracer caught signal 11"). It scans the heap from
// the other roots still, and AddressSanitizer checks the run as before.
// Nothing in a build without the sanitizers reads the variable. The library
// goes by its path: under AddressSanitizer, dlopen is called from the
// sanitizer's runtime, which the program's RUNPATH does not cover.
inline std::string GatewayWithLibrary() {
    return std::string("LSAN_OPTIONS=use_tls=0 ") + TESMORA_GATEWAY + " --library " + TESMORA_CTP_LIBRARY;
}

// The gateway's command line with the arguments, on free proxy ports, and
// fronts that are not there unless `fronts` gives them.
inline std::string GatewayCommand(const std::string& arguments, const std::string& cache,
                                  const std::string& fronts = std::string()) {
    const std::string nowhere = " --trade-front tcp://127.0.0.1:" + std::to_string(FreePort()) +
                                " --market-front tcp://127.0.0.1:" + std::to_string(FreePort());
    return GatewayWithLibrary() + (fronts.empty() ? nowhere : " " + fronts) + " --trade-proxy-port " +
           std::to_string(FreePort()) + " --market-proxy-port " + std::to_string(FreePort()) + " --cache " +
           cache + "/ --status 0 " + arguments;
}

// Runs a shell command until it ends by itself.
inline ProgramRun RunCommand(const std::string& command) {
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
inline ProgramRun RunGateway(const std::string& arguments, const std::string& cache,
                             const std::string& fronts = std::string()) {
    return RunCommand(GatewayCommand(arguments, cache, fronts) + " 2>&1");
}

} // namespace Testing
} // namespace Tesmora
