/*
 * Binds the NATS security options to a NatsSecurity on the command line, then sets what they name
 * on a client's natsOptions, and formats client failures and server URLs for messages.
 * AddNatsSecurityOptions runs before parsing and ApplyNatsSecurity after it. ApplyNatsSecurity
 * applies the credentials file, user and password, token, then TLS, in that order, and stops at
 * the first failure with a reason that names a file or a setting but never a secret.
 */
#include "NatsSecurity.h"

#include "SecretFile.h"

#include <CLI/CLI.hpp>
#include <nats/nats.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Tesmora {
namespace Apps {

namespace {

// The client reads a credentials file only when it connects, and then goes
// on trying for ever; its form is checked at the start instead: a user JWT
// and an nkey seed, each between its armour lines.
bool CheckCredsFile(const std::string& path, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot read the NATS credentials file: " + std::strerror(errno);
        return false;
    }
    // Reads the whole file, but looks only for the two opening armour lines, anywhere in it; their
    // content is left for the client to judge.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.find("-----BEGIN NATS USER JWT-----") == std::string::npos ||
        text.find("-----BEGIN USER NKEY SEED-----") == std::string::npos) {
        error = path + ": not a NATS credentials file (it wants a user JWT and an nkey seed, as `nsc` or the "
                       "account's operator writes them)";
        return false;
    }
    return true;
}

} // namespace

void AddNatsSecurityOptions(CLI::App& app, NatsSecurity& security, const std::string& head) {
    app.add_option(head + "creds", security.CredsFile,
                   "NATS credentials file (a user JWT with its nkey seed), for a server run with accounts")
        ->check(CLI::ExistingFile);
    app.add_option(head + "user", security.User, "NATS user, with " + head + "password-file");
    // CLI11 refuses a password file without a user; a user without one is allowed and gets an
    // empty password.
    app.add_option(head + "password-file", security.PasswordFile,
                   "file whose first line is the NATS user's password")
        ->needs(head + "user");
    app.add_option(head + "token-file", security.TokenFile, "file whose first line is the NATS token");
    app.add_option(head + "tls-ca", security.TlsCa,
                   "CA certificate (PEM) the NATS server's certificate is checked against; any TLS option "
                   "connects with TLS");
    CLI::Option* cert =
        app.add_option(head + "tls-cert", security.TlsCert, "client certificate chain (PEM) for NATS TLS");
    CLI::Option* key =
        app.add_option(head + "tls-key", security.TlsKey, "the client certificate's private key (PEM)");
    // Certificate and key each need the other, so ApplyNatsSecurity never loads a chain without
    // its key.
    cert->needs(key);
    key->needs(cert);
}

bool ApplyNatsSecurity(natsOptions* options, const NatsSecurity& security, std::string& error) {
    // True, with `error` set to the client's reason, when a call did not return NATS_OK; `what` is
    // a path or a setting's name, never the secret.
    const auto refused = [&](natsStatus status, const std::string& what) {
        if (status == NATS_OK) {
            return false;
        }
        error = what + ": " + NatsFailure(status);
        return true;
    };
    // The form check comes first, so a bad file fails at start; the null seed-file argument makes
    // the client take the seed from the same file.
    if (!security.CredsFile.empty() &&
        (!CheckCredsFile(security.CredsFile, error) ||
         refused(natsOptions_SetUserCredentialsFromFiles(options, security.CredsFile.c_str(), nullptr),
                 security.CredsFile))) {
        return false;
    }
    if (!security.User.empty()) {
        // With no password file the password stays empty and is still set with the user.
        std::string password;
        if (!security.PasswordFile.empty() &&
            !ReadSecretFile(security.PasswordFile, "password", password, error)) {
            return false;
        }
        if (refused(natsOptions_SetUserInfo(options, security.User.c_str(), password.c_str()), "NATS user")) {
            return false;
        }
    }
    if (!security.TokenFile.empty()) {
        std::string token;
        if (!ReadSecretFile(security.TokenFile, "token", token, error) ||
            refused(natsOptions_SetToken(options, token.c_str()), "NATS token")) {
            return false;
        }
    }
    if (!security.Tls()) {
        return true;
    }
    if (refused(natsOptions_SetSecure(options, true), "NATS TLS")) {
        return false;
    }
    if (!security.TlsCa.empty() &&
        refused(natsOptions_LoadCATrustedCertificates(options, security.TlsCa.c_str()), security.TlsCa)) {
        return false;
    }
    return security.TlsCert.empty() ||
           !refused(
               natsOptions_LoadCertificatesChain(options, security.TlsCert.c_str(), security.TlsKey.c_str()),
               security.TlsCert);
}

std::string NatsFailure(int status) {
    const char* last = nats_GetLastError(nullptr);
    std::string text = last != nullptr ? last : "";
    // "(conn.c:1905): Authorization Violation"
    if (!text.empty() && text[0] == '(') {
        const size_t end = text.find("): ");
        text = end == std::string::npos ? text : text.substr(end + 3);
    }
    return text.empty() ? natsStatus_GetText(static_cast<natsStatus>(status)) : text;
}

std::string WithoutUserInfo(const std::string& urls) {
    std::string printable;
    size_t start = 0;
    // Splits on commas; the <= lets a trailing empty segment through, so "a," keeps its comma and
    // empty input returns empty.
    while (start <= urls.size()) {
        size_t end = urls.find(',', start);
        if (end == std::string::npos) {
            end = urls.size();
        }
        std::string url = urls.substr(start, end - start);
        const size_t scheme = url.find("://");
        const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
        const size_t at = url.rfind('@');
        if (at != std::string::npos && at >= hostStart) {
            url.erase(hostStart, at + 1 - hostStart);
        }
        printable += (start == 0 ? "" : ",") + url;
        start = end + 1;
    }
    return printable;
}

} // namespace Apps
} // namespace Tesmora
