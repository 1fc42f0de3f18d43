#pragma once

#include <string>

namespace CLI {
class App;
}
struct __natsOptions;

namespace Tesmora {
namespace Apps {

// What a secured NATS server wants of a client. Each secret comes from a
// file, never from the command line or a URL that would be printed.
struct NatsSecurity {
    std::string CredsFile;    // a user JWT with its nkey seed (a .creds file)
    std::string User;         // with PasswordFile
    std::string PasswordFile; // its first line is the user's password
    std::string TokenFile;    // its first line is the token
    std::string TlsCa;        // the CA of the server's certificate; any TLS file asks for TLS
    std::string TlsCert;      // the client's certificate chain, with TlsKey
    std::string TlsKey;

    bool Tls() const { return !TlsCa.empty() || !TlsCert.empty() || !TlsKey.empty(); }
};

// Adds the options that fill `security`, each name headed by `head` ("--nats-"
// in the gateway, "--" in the tail).
void AddNatsSecurityOptions(CLI::App& app, NatsSecurity& security, const std::string& head);

// Sets `security` on the client's options. False, with the reason, when a
// file cannot be read or the client refuses it; the reason holds no secret.
bool ApplyNatsSecurity(__natsOptions* options, const NatsSecurity& security, std::string& error);

// The client's words for why the calling thread's last call failed with
// `status` ("Authorization Violation"), without its source position; the
// status's own text when it kept none.
std::string NatsFailure(int status);

// The server URL, or comma-separated URLs, fit to print: any user
// information ("user:password@", "token@") is left out.
std::string WithoutUserInfo(const std::string& urls);

} // namespace Apps
} // namespace Tesmora
