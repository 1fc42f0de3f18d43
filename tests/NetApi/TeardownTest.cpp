#include "NetApi/ServerHarness.h"
#include "NetApi/TCPServer.h"
#include "NetApi/TCPSession.h"
#include "support/LoopbackClient.h"

#include <gtest/gtest.h>

#include <future>

using namespace Tesmora::NetApi;
using Tesmora::Testing::LoopbackClient;
using Tesmora::Testing::ServerHarness;
using Tesmora::Testing::SessionLog;
using Logs = std::vector<std::shared_ptr<SessionLog>>;

namespace {

// Lets the first SessionHandler go on only once Stop has asked for the
// acceptor to close, so that the next accept completes after that request.
class StopGatedServer : public TCPServer {
public:
    std::promise<void> StopRequested;

protected:
    void OnStopRequested() override { StopRequested.set_value(); }
};

} // namespace

TEST(TeardownTest, ConnectionAcceptedAfterStopIsDroppedQuietly) {
    StopGatedServer server;
    server.Address = "127.0.0.1";
    server.Port = 0;
    server.ThreadCount = 1;
    std::shared_future<void> stopRequested = server.StopRequested.get_future().share();
    int sessions = 0; // accept thread only, read after Stop
    std::vector<std::string> errors;
    server.ErrorHandler = [&](int, const std::string& message) { errors.push_back(message); };
    std::promise<void> firstAccepted;
    server.SessionHandler = [&](std::shared_ptr<ISession>&) {
        if (++sessions == 1) {
            firstAccepted.set_value();
            stopRequested.wait();
        }
    };
    ASSERT_TRUE(server.Start());
    LoopbackClient first(server.GetBoundPort());
    firstAccepted.get_future().wait();
    LoopbackClient second(server.GetBoundPort()); // waits in the backlog
    server.Stop();
    EXPECT_EQ(sessions, 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(second.ReadUntilClosed());
}

// A sender that passed its connected check just before the server went away
// must not reach the destroyed worker: replayed by marking the finalized
// session connected again.
TEST(TeardownTest, SendAndCloseAfterTheServerIsGoneAreHarmless) {
    std::shared_ptr<ISession> kept;
    {
        ServerHarness harness(1);
        ASSERT_TRUE(harness.Start());
        LoopbackClient client(harness.Port());
        kept = harness.WaitForSession(0);
        ASSERT_NE(kept, nullptr);
    }
    auto& tcp = static_cast<TCPSession&>(*kept);
    tcp.CloseHandler = nullptr; // the harness that recorded it is gone
    tcp.ErrorHandler = nullptr;
    tcp.ReceiveHandler = nullptr;
    tcp.MarkConnected();
    const unsigned char bytes[] = {1, 2, 3};
    tcp.Send(bytes, sizeof bytes);
    tcp.Close();
    EXPECT_EQ(tcp.GetQueuedBytes(), 0u);
}

TEST(TeardownTest, BytesSentAfterCloseAreDropped) {
    ServerHarness harness(1);
    ASSERT_TRUE(harness.Start());
    LoopbackClient client(harness.Port());
    std::shared_ptr<ISession> session = harness.WaitForSession(0);
    ASSERT_NE(session, nullptr);
    auto& tcp = static_cast<TCPSession&>(*session);
    const std::vector<unsigned char> block(1 << 20, 7);
    session->Close();
    session->Send(block.data(), block.size());
    EXPECT_EQ(tcp.GetQueuedBytes(), 0u);
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return logs[0]->Closes == 1; }));
    session->Send(block.data(), block.size());
    EXPECT_EQ(tcp.GetQueuedBytes(), 0u);
    EXPECT_TRUE(client.ReadUntilClosed());
}
