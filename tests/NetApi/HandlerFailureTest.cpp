/*
 * Checks that an exception from one of a session's handlers costs only that connection. The first
 * accepted session gets a SessionHandler, ReceiveHandler or SentHandler that throws. The server
 * must end that session with one error and one close, then serve a second client normally. The
 * harness's recording handler runs first, so both sessions appear in its logs.
 */
#include "NetApi/ServerHarness.h"
#include "NetApi/TCPServer.h"
#include "NetApi/TCPSession.h"
#include "support/LoopbackClient.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

using namespace Tesmora::NetApi;
using Tesmora::Testing::LoopbackClient;
using Tesmora::Testing::ServerHarness;
using Tesmora::Testing::SessionLog;
using Logs = std::vector<std::shared_ptr<SessionLog>>;

namespace {

enum class Thrower { SessionHandler, ReceiveHandler, SentHandler };

// The harness's first session gets a handler that throws; every later one is
// served normally.
void ExpectOneSessionLostAndTheServerServing(Thrower thrower) {
    ServerHarness harness(1);
    std::vector<std::pair<int, std::string>> serverErrors; // accept thread only, read after Stop
    harness.Server.ErrorHandler = [&](int code, const std::string& message) {
        serverErrors.emplace_back(code, message);
    };
    // Copied out before it is replaced, so the new handler calls the harness's recorder rather
    // than itself.
    auto recordAndMaybeThrow = harness.Server.SessionHandler;
    harness.Server.SessionHandler = [&, recordAndMaybeThrow](std::shared_ptr<ISession>& session) {
        recordAndMaybeThrow(session);
        // Logs already holds this session, so a size of 1 means it is the first one accepted.
        if (harness.Logs.size() != 1) {
            return;
        }
        switch (thrower) {
        case Thrower::SessionHandler:
            throw std::runtime_error("no room");
        case Thrower::ReceiveHandler:
            session->ReceiveHandler = [](const unsigned char*, size_t) {
                throw std::runtime_error("bad bytes");
            };
            break;
        case Thrower::SentHandler: {
            // A raw pointer, as in the harness, so the session's own handler holds no shared_ptr
            // to it. The echo makes the Send whose completion calls the throwing SentHandler.
            ISession* raw = session.get();
            session->ReceiveHandler = [raw](const unsigned char* data, size_t length) {
                raw->Send(data, length);
            };
            session->SentHandler = [](size_t) { throw std::runtime_error("no thanks"); };
            break;
        }
        }
    };
    ASSERT_TRUE(harness.Start());

    LoopbackClient lost(harness.Port());
    lost.Write("ping", 4);
    // The lost client sees the server close the connection after its ping.
    EXPECT_TRUE(lost.ReadUntilClosed());
    // Waiting for the close before the next connect makes the served client the second log entry.
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return logs.size() == 1 && logs[0]->Closes == 1; }));

    LoopbackClient served(harness.Port());
    served.Write("ping", 4);
    ASSERT_TRUE(
        harness.WaitFor([](const Logs& logs) { return logs.size() == 2 && logs[1]->Received.size() == 4; }));
    // Stopping before the checks ends the accept thread's writes to serverErrors.
    harness.Server.Stop();

    std::lock_guard<std::mutex> guard(harness.Mutex);
    const SessionLog& first = *harness.Logs[0];
    ASSERT_EQ(first.Errors.size(), 1u);
    EXPECT_EQ(first.Errors[0].first, ECONNABORTED);
    // rfind at 0 checks the prefix. Only a throwing SessionHandler also reaches the server's
    // ErrorHandler, with the exception's message appended.
    EXPECT_EQ(first.Errors[0].second.rfind("TCPSession Handler Error: ", 0), 0u) << first.Errors[0].second;
    EXPECT_EQ(first.Closes, 1);
    EXPECT_TRUE(harness.Logs[1]->Errors.empty());
    if (thrower == Thrower::SessionHandler) {
        ASSERT_EQ(serverErrors.size(), 1u);
        EXPECT_EQ(serverErrors[0].second, "TCPServer SessionHandler Error: no room");
    } else {
        EXPECT_TRUE(serverErrors.empty());
    }
}

} // namespace

TEST(HandlerFailureTest, ThrowingSessionHandlerCostsOnlyItsConnection) {
    ExpectOneSessionLostAndTheServerServing(Thrower::SessionHandler);
}

TEST(HandlerFailureTest, ThrowingReceiveHandlerEndsItsSessionWithErrorThenClose) {
    ExpectOneSessionLostAndTheServerServing(Thrower::ReceiveHandler);
}

TEST(HandlerFailureTest, ThrowingSentHandlerEndsItsSessionWithErrorThenClose) {
    ExpectOneSessionLostAndTheServerServing(Thrower::SentHandler);
}
