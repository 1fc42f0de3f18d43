// The gateway's NATS connection as an operator meets it: secured servers,
// the server's reasons when it refuses, and counts that say where each
// message went.
#include "BatchQueue.h"
#include "NatsPublisher.h"
#include "NatsSecurity.h"
#include "apps/GatewayRun.h"
#include "support/Eventually.h"
#include "support/NatsServer.h"
#include "support/NatsSubscriber.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nats/nats.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace Tesmora;
using namespace Tesmora::Testing;
using Gateway::NatsPublisher;

namespace {

TradeApi::Tick TickOf(const char* instrument) {
    TradeApi::Tick tick;
    tick.InstrumentID = instrument;
    tick.LastPrice = 4000;
    return tick;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A CA, a server certificate for 127.0.0.1 and a client certificate, made by
// openssl in `folder`.
void MakeCertificates(const std::string& folder) {
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string commands = "cd " + folder + " && openssl req -x509" + key +
                                 " -keyout ca.key -out ca.pem -days 2 -subj /CN=test-ca" + " && openssl req" +
                                 key + " -keyout server.key -out server.csr -subj /CN=127.0.0.1" +
                                 " && printf 'subjectAltName=IP:127.0.0.1' > san.ext" +
                                 " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key "
                                 "-CAcreateserial -out server.pem -days 2 "
                                 "-extfile san.ext" +
                                 " && openssl req" + key +
                                 " -keyout client.key -out client.csr -subj /CN=gateway" +
                                 " && openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key "
                                 "-CAcreateserial -out client.pem -days 2";
    ASSERT_EQ(std::system(("(" + commands + ") > " + folder + "/openssl.log 2>&1").c_str()), 0)
        << "openssl failed in " << folder;
}

struct SecuredCase {
    const char* Name;
    // The server's arguments and the client's security, in the folder.
    std::vector<std::string> (*ServerArguments)(const std::string& folder);
    Apps::NatsSecurity (*Security)(const std::string& folder);
    const char* Secret; // never printed
    const char* InUrl;  // user information the gateway's URL carries, never printed either
};

const SecuredCase SecuredCases[] = {
    {"UserWithPasswordFile",
     [](const std::string& folder) {
         WriteFile(folder + "/password", "s3cret-pass\n");
         return std::vector<std::string>{"--user", "gateway", "--pass", "s3cret-pass"};
     },
     [](const std::string& folder) {
         Apps::NatsSecurity security;
         security.User = "gateway";
         security.PasswordFile = folder + "/password";
         return security;
     },
     "s3cret-pass", "gateway:s3cret-pass@"},
    {"TokenFile",
     [](const std::string& folder) {
         WriteFile(folder + "/token", "t0ken-of-the-gateway\n");
         return std::vector<std::string>{"--auth", "t0ken-of-the-gateway"};
     },
     [](const std::string& folder) {
         Apps::NatsSecurity security;
         security.TokenFile = folder + "/token";
         return security;
     },
     "t0ken-of-the-gateway", "t0ken-of-the-gateway@"},
    {"MutualTls",
     [](const std::string& folder) {
         MakeCertificates(folder);
         return std::vector<std::string>{
             "--tls",       "--tlscert",        folder + "/server.pem", "--tlskey", folder + "/server.key",
             "--tlscacert", folder + "/ca.pem", "--tlsverify"};
     },
     [](const std::string& folder) {
         Apps::NatsSecurity security;
         security.TlsCa = folder + "/ca.pem";
         security.TlsCert = folder + "/client.pem";
         security.TlsKey = folder + "/client.key";
         return security;
     },
     "PRIVATE KEY", "x:y@"},
};

using S = Apps::NatsSecurity;

S Secured(std::initializer_list<std::pair<std::string S::*, std::string>> fields) {
    S security;
    for (const auto& field : fields) {
        security.*field.first = field.second;
    }
    return security;
}

class SecuredServer : public ::testing::TestWithParam<SecuredCase> {};

} // namespace

// The bound --nats-queue names holds for what waits and what the publishing
// thread holds together: the batch it took counts until it comes back.
TEST(NatsBatchQueue, WhatTheConsumerHoldsCountsAgainstTheBound) {
    Gateway::BatchQueue<int> queue(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(queue.Emplace(i));
    }
    EXPECT_FALSE(queue.Emplace(3)) << "full";
    std::deque<int> batch;
    ASSERT_TRUE(queue.Take(batch, std::chrono::milliseconds(0)));
    EXPECT_EQ(batch, (std::deque<int>{0, 1, 2}));
    EXPECT_FALSE(queue.Emplace(4)) << "the batch in hand still counts";
    ASSERT_TRUE(queue.Take(batch, std::chrono::milliseconds(0)));
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(queue.Emplace(5)) << "done with the batch, room again";
    queue.Close();
    EXPECT_FALSE(queue.Emplace(6)) << "closed";
    ASSERT_TRUE(queue.Take(batch, std::chrono::milliseconds(0))) << "what waits is still taken";
    EXPECT_EQ(batch, (std::deque<int>{5}));
    EXPECT_FALSE(queue.Take(batch, std::chrono::milliseconds(0)));
}

TEST(NatsUrls, UserInformationIsNeverPrinted) {
    const struct {
        const char* Url;
        const char* Printed;
    } cases[] = {
        {"nats://127.0.0.1:4222", "nats://127.0.0.1:4222"},
        {"nats://alice:s3cret@127.0.0.1:4222", "nats://127.0.0.1:4222"},
        {"nats://t0ken@host:4222", "nats://host:4222"},
        {"tls://a:p@ss@host:4222", "tls://host:4222"},
        {"a:b@one:4222,nats://c:d@two:4222,three:4222", "one:4222,nats://two:4222,three:4222"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Apps::WithoutUserInfo(c.Url), c.Printed) << c.Url;
    }
    // The tail, when it cannot connect, names the server without it too.
    const uint16_t nobody = FreePort();
    const ProgramRun tail =
        RunCommand(std::string(TESMORA_NATS_TAIL) +
                   " --server nats://alice:s3cret@127.0.0.1:" + std::to_string(nobody) + " --count 1 2>&1");
    EXPECT_EQ(tail.ExitCode, 1);
    EXPECT_EQ(tail.Output, "tesmora-nats-tail: nats://127.0.0.1:" + std::to_string(nobody) +
                               ": No server available for connection\n");
}

// A server that wants credentials or TLS takes the publisher with the
// options, and the gateway says where it publishes without any secret, even
// one given in the URL.
TEST_P(SecuredServer, TakesThePublisherAndNoSecretIsPrinted) {
    TempFolder folder;
    const SecuredCase& c = GetParam();
    NatsServer server(false, c.ServerArguments(folder.Path()));
    const Apps::NatsSecurity security = c.Security(folder.Path());

    natsOptions* options = nullptr;
    ASSERT_EQ(natsOptions_Create(&options), NATS_OK);
    std::string error;
    ASSERT_TRUE(Apps::ApplyNatsSecurity(options, security, error)) << error;
    Subscriber subscriber(server.Url(), "tesmora.tick.>", options);
    natsOptions_Destroy(options);

    NatsPublisher::Settings settings;
    settings.Url = server.Url();
    settings.Security = security;
    NatsPublisher publisher(settings);
    ASSERT_TRUE(publisher.Start(error)) << error;
    ASSERT_TRUE(Eventually([&] { return publisher.GetCounts().Connected; }))
        << publisher.GetCounts().LastError;
    publisher.Publish(TickOf("rb2105"));
    const auto message = subscriber.Next();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->first, "tesmora.tick.rb2105");

    // The gateway program, its URL with user information the server ignores
    // or uses.
    std::string flags;
    const std::pair<const char*, const std::string*> files[] = {
        {" --nats-password-file ", &security.PasswordFile},
        {" --nats-token-file ", &security.TokenFile},
        {" --nats-tls-ca ", &security.TlsCa},
        {" --nats-tls-cert ", &security.TlsCert},
        {" --nats-tls-key ", &security.TlsKey}};
    for (const auto& file : files) {
        flags += file.second->empty() ? "" : file.first + *file.second;
    }
    flags += security.User.empty() ? "" : " --nats-user " + security.User;
    const std::string inUrl = c.InUrl;
    const std::string url = "nats://" + inUrl + server.Url().substr(7);
    const ProgramRun run = RunGateway("--duration 2 --nats " + url + flags, folder.Path());
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("NATS connected to " + server.Url()), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find(c.Secret), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find(inUrl), std::string::npos) << run.Output;
}

INSTANTIATE_TEST_SUITE_P(Cases, SecuredServer, ::testing::ValuesIn(SecuredCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Secret files the gateway cannot use stop it at the start with the reason;
// a credentials file (JWT and nkey seed) is checked for its form there, as
// the client reads it only when it connects.
TEST(NatsSecurity, FilesThatCannotServeAreRefusedWithTheReason) {
    TempFolder folder;
    const std::string malformed = folder.Path() + "/malformed.creds";
    WriteFile(malformed, "-----BEGIN NATS USER JWT-----\nnot a jwt\n------END NATS USER JWT------\n");
    const std::string empty = folder.Path() + "/empty";
    WriteFile(empty, "\n");
    const std::string missing = folder.Path() + "/missing";
    const struct {
        const char* Name;
        Apps::NatsSecurity Security;
        std::string Says;
    } cases[] = {
        {"malformed credentials", Secured({{&S::CredsFile, malformed}}),
         malformed + ": not a NATS credentials file"},
        {"missing credentials", Secured({{&S::CredsFile, missing}}),
         missing + ": cannot read the NATS credentials file"},
        {"missing password file", Secured({{&S::User, "gateway"}, {&S::PasswordFile, missing}}),
         missing + ": cannot read the password file"},
        {"empty token file", Secured({{&S::TokenFile, empty}}),
         empty + ": the first line, the token, is empty"},
        {"CA that is no certificate", Secured({{&S::TlsCa, empty}}), empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        natsOptions* options = nullptr;
        ASSERT_EQ(natsOptions_Create(&options), NATS_OK);
        std::string error;
        EXPECT_FALSE(Apps::ApplyNatsSecurity(options, c.Security, error));
        EXPECT_EQ(error.rfind(c.Says, 0), 0u) << error;
        natsOptions_Destroy(options);
    }
    const ProgramRun run =
        RunGateway("--duration 1 --nats nats://127.0.0.1:1 --nats-creds " + malformed, folder.Path());
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_NE(run.Output.find("cannot publish on NATS: " + malformed + ": not a NATS credentials file"),
              std::string::npos)
        << run.Output;
}

// A server that refuses the gateway's credentials: the operator reads the
// server's reason, once, not a bare "down".
TEST(NatsErrors, ARefusedLoginIsSaidOnceWithTheServersReason) {
    TempFolder folder;
    NatsServer server(false, {"--user", "gateway", "--pass", "right"});
    WriteFile(folder.Path() + "/password", "wrong\n");
    NatsPublisher::Settings settings;
    settings.Url = server.Url();
    settings.Security.User = "gateway";
    settings.Security.PasswordFile = folder.Path() + "/password";
    NatsPublisher publisher(settings);
    std::string error;
    ASSERT_TRUE(publisher.Start(error)) << error;
    ASSERT_TRUE(Eventually([&] { return publisher.GetCounts().Known; }));
    EXPECT_FALSE(publisher.GetCounts().Connected);
    EXPECT_EQ(publisher.GetCounts().LastError, "Authorization Violation");

    const ProgramRun run =
        RunGateway("--duration 7 --nats " + server.Url() + " --nats-user gateway --nats-password-file " +
                       folder.Path() + "/password",
                   folder.Path());
    const std::string line = "NATS not connected to " + server.Url() + ": Authorization Violation";
    const size_t first = run.Output.find(line);
    EXPECT_NE(first, std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find(line, first + 1), std::string::npos) << "said once: " << run.Output;
    EXPECT_EQ(run.Output.find("NATS: Authorization Violation"), std::string::npos) << run.Output;
}

// A message the client holds while the server is away is buffered, not
// published: it is published when the server is back, and dropped when the
// publisher stops first.
TEST(NatsCounts, HeldMessagesAreBufferedUntilTheServerHasThemOrDroppedAtTheEnd) {
    NatsServer server(false);
    NatsPublisher::Settings settings;
    settings.Url = server.Url();
    NatsPublisher publisher(settings);
    std::string error;
    ASSERT_TRUE(publisher.Start(error)) << error;
    ASSERT_TRUE(Eventually([&] { return publisher.GetCounts().Connected; }));

    server.Stop(SIGKILL);
    ASSERT_TRUE(Eventually([&] { return !publisher.GetCounts().Connected; }));
    for (int i = 0; i < 3; ++i) {
        publisher.Publish(TickOf("rb2105"));
    }
    ASSERT_TRUE(Eventually([&] { return publisher.GetCounts().Buffered == 3; }));
    EXPECT_EQ(publisher.GetCounts().Published, 0u);

    server.Start();
    ASSERT_TRUE(Eventually([&] { return publisher.GetCounts().Published == 3; }, 30));
    EXPECT_EQ(publisher.GetCounts().Buffered, 0u);

    server.Stop(SIGKILL);
    ASSERT_TRUE(Eventually([&] { return !publisher.GetCounts().Connected; }));
    publisher.Publish(TickOf("rb2105"));
    publisher.Publish(TickOf("cu2106"));
    ASSERT_TRUE(Eventually([&] { return publisher.GetCounts().Buffered == 2; }));
    publisher.Stop();
    const NatsPublisher::Counts counts = publisher.GetCounts();
    EXPECT_EQ(counts.Published, 3u);
    EXPECT_EQ(counts.Buffered, 0u);
    EXPECT_EQ(counts.Dropped, 2u);
    EXPECT_EQ(counts.ThrownAway, 2u);
}
