#pragma once

// A real nats-server with JetStream on a loopback port, for the tests that
// publish and subscribe; stopped (or killed and started again on the same
// port and store) by the test. The server picks its own port, so tests that
// run side by side cannot be given the same one.
#include "support/Eventually.h"
#include "support/TempFolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace Tesmora {
namespace Testing {

class NatsServer {
public:
    // Without JetStream the server keeps no streams, as a plain `nats-server`;
    // `extra` are further arguments, for credentials or TLS.
    explicit NatsServer(bool jetStream = true, std::vector<std::string> extra = {})
        : JetStream(jetStream), Extra(std::move(extra)) {
        Start();
    }
    ~NatsServer() { Stop(SIGTERM); }
    NatsServer(const NatsServer&) = delete;
    NatsServer& operator=(const NatsServer&) = delete;

    std::string Url() const { return "nats://127.0.0.1:" + std::to_string(Port); }

    // Starts the server and waits until it takes connections: the first time
    // on a port of its choosing (read from its log), then on that one again.
    void Start() {
        const std::string port = Port == 0 ? "-1" : std::to_string(Port);
        const std::string store = Store.Path() + "/js";
        const std::string log = Store.Path() + "/server.log";
        std::vector<std::string> arguments = {TESMORA_NATS_SERVER, "-a", "127.0.0.1", "-p", port, "-l", log};
        if (JetStream) {
            arguments.insert(arguments.end(), {"-js", "-sd", store});
        }
        arguments.insert(arguments.end(), Extra.begin(), Extra.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(&argument[0]);
        }
        argv.push_back(nullptr);
        if (posix_spawn(&Pid, TESMORA_NATS_SERVER, nullptr, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("cannot start " TESMORA_NATS_SERVER);
        }
        if (Port == 0 && !Eventually([&] { return (Port = ListeningPort(log)) != 0; })) {
            throw std::runtime_error("nats-server does not say which port it listens on");
        }
        if (!Eventually([&] { return Accepts(); })) {
            throw std::runtime_error("nats-server does not listen on port " + std::to_string(Port));
        }
    }

    // Ends the server with the signal (SIGKILL: as a crash) and reaps it.
    void Stop(int signal) {
        if (Pid > 0) {
            ::kill(Pid, signal);
            int status = 0;
            ::waitpid(Pid, &status, 0);
            Pid = -1;
        }
    }

private:
    // The port of "Listening for client connections on 127.0.0.1:PORT"; 0 before it.
    static uint16_t ListeningPort(const std::string& log) {
        std::ifstream file(log);
        std::stringstream text;
        text << file.rdbuf();
        const std::string marker = "Listening for client connections on ";
        const std::string lines = text.str();
        const size_t at = lines.find(marker);
        if (at == std::string::npos) {
            return 0;
        }
        const size_t end = lines.find('\n', at);
        const std::string address =
            lines.substr(at + marker.size(), end == std::string::npos ? end : end - at - marker.size());
        const size_t colon = address.rfind(':');
        return colon == std::string::npos ? 0 : uint16_t(std::atoi(address.c_str() + colon + 1));
    }

    bool Accepts() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(Port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    TempFolder Store;
    uint16_t Port = 0; // chosen by the server at its first start
    const bool JetStream;
    const std::vector<std::string> Extra; // its own arguments: credentials, TLS
    pid_t Pid = -1;
};

} // namespace Testing
} // namespace Tesmora
