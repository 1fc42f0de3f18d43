/*
 * Exercises TCPSession through a ServerHarness and loopback clients. It covers receive chunk sizes
 * and SetBufferSize, a Filter taking over from the receive handler, and the errors and closes
 * reported for a peer close, an idle timeout, an explicit Close and a server Stop. It also checks
 * the order of concurrent sends on the queued and direct paths, the send-queue bound against a
 * peer that stops reading, and outgoing Connect. Handlers run on worker threads, so each test
 * waits with WaitFor for the state it expects and then reads the logs under the harness's Mutex.
 */
#include "NetApi/TCPSession.h"
#include "NetApi/ServerHarness.h"
#include "NetApi/TCPServer.h"
#include "support/Eventually.h"
#include "support/LoopbackClient.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

using namespace Tesmora::NetApi;
using Tesmora::Testing::Eventually;
using Tesmora::Testing::LoopbackClient;
using Tesmora::Testing::ServerHarness;
using Tesmora::Testing::SessionLog;
using Logs = std::vector<std::shared_ptr<SessionLog>>;

namespace {

// Byte i is (i * 31 + seed) % 251, so a misplaced or repeated chunk changes the compared bytes,
// and another seed gives a different stream.
std::vector<unsigned char> Pattern(size_t length, unsigned seed = 0) {
    std::vector<unsigned char> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<unsigned char>((i * 31 + seed) % 251);
    }
    return bytes;
}

// True once session index exists and has received at least bytes bytes. WaitFor calls it with the
// Mutex held.
bool HasReceived(const Logs& logs, size_t index, size_t bytes) {
    return logs.size() > index && logs[index]->Received.size() >= bytes;
}

} // namespace

TEST(TCPSessionTest, BurstArrivesInOrderInChunksOfAtMostBufferSize) {
    ServerHarness harness(1);
    ASSERT_TRUE(harness.Start());
    LoopbackClient client(harness.Port());
    // One write far larger than a chunk, so it must arrive over several receives.
    const auto burst = Pattern(10000);
    client.Write(burst);
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return HasReceived(logs, 0, 10000); }));
    std::lock_guard<std::mutex> guard(harness.Mutex);
    EXPECT_EQ(harness.Logs[0]->Received, burst);
    // Each receive delivered at most 4000 bytes, even with up to 10000 waiting in the socket.
    EXPECT_LE(harness.Logs[0]->LargestChunk, 4000u);
}

TEST(TCPSessionTest, BufferSizeGrowsBeforeReadingAndShrinksLater) {
    std::vector<size_t> chunks; // guarded by harness.Mutex
    ServerHarness harness(1);
    std::atomic<bool> burstWritten{false};
    harness.Configure = [&](ISession& session, size_t) {
        // Set on the accept thread before any read, so the first read already uses 8192. The zero
        // and negative sizes that follow leave it at 8192.
        session.SetBufferSize(8192);
        session.SetBufferSize(0);  // ignored
        session.SetBufferSize(-5); // ignored
        ISession* raw = &session;
        auto record = session.ReceiveHandler;
        session.ReceiveHandler = [&harness, &chunks, raw, record](const unsigned char* data, size_t length) {
            size_t total = 0;
            {
                std::lock_guard<std::mutex> guard(harness.Mutex);
                chunks.push_back(length);
                for (size_t chunk : chunks) {
                    total += chunk;
                }
            }
            // The second burst is written only after all 20000 bytes arrived, so some chunk ends
            // exactly at 20000 and this fires once.
            if (total == 20000) {
                raw->SetBufferSize(100); // takes effect at the very next receive
            }
            record(data, length);
        };
        // Hold the first receive back until the whole burst sits in the socket,
        // so that the first chunk shows the grown buffer.
        Eventually([&] { return burstWritten.load(); });
    };
    ASSERT_TRUE(harness.Start());
    LoopbackClient client(harness.Port());
    client.Write(Pattern(20000));
    // Releases the wait in Configure on the accept thread; until then the session has not started
    // reading.
    burstWritten = true;
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return HasReceived(logs, 0, 20000); }));
    // Written only after the first burst was fully received, so all of it is read with the
    // 100-byte buffer.
    client.Write(Pattern(5000, 7));
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return HasReceived(logs, 0, 25000); }));

    std::lock_guard<std::mutex> guard(harness.Mutex);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front(), 8192u);
    size_t total = 0;
    for (size_t chunk : chunks) {
        // Chunks starting before byte 20000 may hold up to 8192 bytes; later ones hold at most
        // 100.
        EXPECT_LE(chunk, total < 20000 ? 8192u : 100u) << "at byte " << total;
        total += chunk;
    }
    auto expected = Pattern(20000);
    const auto second = Pattern(5000, 7);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(harness.Logs[0]->Received, expected);
}

TEST(TCPSessionTest, FilterTakesTheIncomingBytesInsteadOfTheHandler) {
    struct RecordingFilter : IFilter {
        void FilterSend(const unsigned char* data, size_t length, ISession* session) override {
            session->Send(data, length);
        }
        // Sends the data back in upper case instead of passing it on. With a Filter set,
        // ReceiveHandler is never called, as the empty Received log confirms.
        void FilterReceive(const unsigned char* data, size_t length, ISession* session) override {
            std::string upper(reinterpret_cast<const char*>(data), length);
            for (char& c : upper) {
                c = char(std::toupper(static_cast<unsigned char>(c)));
            }
            session->Send(reinterpret_cast<const unsigned char*>(upper.data()), upper.size());
        }
    };
    ServerHarness harness(1);
    harness.Configure = [](ISession& session, size_t) {
        session.Filter = std::make_unique<RecordingFilter>();
    };
    ASSERT_TRUE(harness.Start());
    LoopbackClient client(harness.Port());
    client.Write("hello", 5);
    const auto echoed = client.ReadExactly(5);
    EXPECT_EQ(std::string(echoed.begin(), echoed.end()), "HELLO");
    std::lock_guard<std::mutex> guard(harness.Mutex);
    EXPECT_TRUE(harness.Logs[0]->Received.empty());
}

TEST(TCPSessionTest, PeerCloseGivesOneCloseAndNoError) {
    ServerHarness harness(1);
    ASSERT_TRUE(harness.Start());
    {
        // Leaving the block destroys the client, which closes its end after writing.
        LoopbackClient client(harness.Port());
        client.Write("bye", 3);
    }
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return logs.size() == 1 && logs[0]->Closes == 1; }));
    // Stopping the server after the peer's close must not report a second close.
    harness.Server.Stop();
    std::lock_guard<std::mutex> guard(harness.Mutex);
    EXPECT_EQ(harness.Logs[0]->Closes, 1);
    EXPECT_TRUE(harness.Logs[0]->Errors.empty());
}

// A peer that sends nothing for the idle timeout is reported and closed; one
// that keeps sending stays.
TEST(TCPSessionTest, SilentPeerIsClosedAfterTheIdleTimeout) {
    ServerHarness harness(1);
    harness.Server.SetIdleTimeout(std::chrono::milliseconds(500));
    ASSERT_TRUE(harness.Start());
    LoopbackClient silent(harness.Port());
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return logs.size() == 1; }));
    LoopbackClient talking(harness.Port());
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return logs.size() == 2; }));
    // A zero-second WaitFor only checks the state. Meanwhile talking writes every 20 ms, well
    // inside 500 ms, so only the silent session goes idle.
    while (!harness.WaitFor([](const Logs& logs) { return logs[0]->Closes == 1; }, 0)) {
        talking.Write("k", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(silent.ReadUntilClosed());
    std::lock_guard<std::mutex> guard(harness.Mutex);
    ASSERT_EQ(harness.Logs[0]->Errors.size(), 1u);
    // The idle close comes with exactly one error, ETIMEDOUT.
    EXPECT_EQ(harness.Logs[0]->Errors[0].first, ETIMEDOUT);
    EXPECT_EQ(harness.Logs[1]->Closes, 0);
    EXPECT_TRUE(harness.Logs[1]->Errors.empty());
}

TEST(TCPSessionTest, CloseThenFinalizeGivesOneClose) {
    ServerHarness harness(1);
    ASSERT_TRUE(harness.Start());
    LoopbackClient client(harness.Port());
    std::shared_ptr<ISession> session = harness.WaitForSession(0);
    ASSERT_NE(session, nullptr);
    session->Close();
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return logs[0]->Closes == 1; }));
    EXPECT_TRUE(client.ReadUntilClosed());
    harness.Server.Stop(); // finalizes the session, which is no longer connected
    session->Close();      // not connected: nothing
    // Send on a session that is no longer connected also adds no close and no error, as the
    // unchanged logs show.
    session->Send(reinterpret_cast<const unsigned char*>("x"), 1);
    std::lock_guard<std::mutex> guard(harness.Mutex);
    EXPECT_EQ(harness.Logs[0]->Closes, 1);
    EXPECT_TRUE(harness.Logs[0]->Errors.empty());
}

TEST(TCPSessionTest, FinalizeOfAConnectedSessionClosesItOnce) {
    ServerHarness harness(1);
    ASSERT_TRUE(harness.Start());
    LoopbackClient client(harness.Port());
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return logs.size() == 1; }));
    // Stop finalizes a session whose peer is still connected; the client sees the close and
    // CloseHandler fires exactly once.
    harness.Server.Stop();
    EXPECT_TRUE(client.ReadUntilClosed());
    std::lock_guard<std::mutex> guard(harness.Mutex);
    EXPECT_EQ(harness.Logs[0]->Closes, 1);
}

namespace {

void SendConcurrentlyAndCheck(bool direct) {
    ServerHarness harness(2);
    // Configure runs before the session starts receiving, so every Send below uses the chosen
    // mode.
    harness.Configure = [direct](ISession& session, size_t) {
        static_cast<TCPSession&>(session).SetDirectSend(direct);
    };
    ASSERT_TRUE(harness.Start());
    LoopbackClient client(harness.Port());
    std::shared_ptr<ISession> session = harness.WaitForSession(0);
    ASSERT_NE(session, nullptr);

    constexpr int Threads = 8;
    constexpr int PerThread = 500;
    // Frame: length (4, little-endian), thread, sequence (4), payload of `length` bytes.
    auto frame = [](uint8_t thread, uint32_t sequence) {
        // Payload lengths run from 1 to 3000 and vary by thread and sequence; thread 1, sequence 0
        // gives 1 + 101 % 3000 = 102 bytes.
        const uint32_t length = 1 + (sequence * 37 + thread * 101) % 3000;
        std::vector<unsigned char> bytes(9 + length);
        std::memcpy(bytes.data(), &length, 4);
        bytes[4] = thread;
        std::memcpy(bytes.data() + 5, &sequence, 4);
        for (uint32_t i = 0; i < length; ++i) {
            bytes[9 + i] = static_cast<unsigned char>(thread * 13 + sequence + i);
        }
        return bytes;
    };
    std::vector<std::thread> senders;
    for (int t = 0; t < Threads; ++t) {
        senders.emplace_back([&, t] {
            for (uint32_t sequence = 0; sequence < PerThread; ++sequence) {
                const auto bytes = frame(uint8_t(t), sequence);
                // Eight threads call Send on the same session at once, with no lock of their own.
                session->Send(bytes.data(), bytes.size());
            }
        });
    }
    std::vector<uint32_t> next(Threads, 0);
    int frames = 0;
    // Reads a 9-byte header, then its payload. If another thread's bytes cut into a frame, the
    // next header is misread and the thread, sequence or length check fails.
    while (frames < Threads * PerThread) {
        const auto header = client.ReadExactly(9);
        uint32_t length, sequence;
        std::memcpy(&length, header.data(), 4);
        std::memcpy(&sequence, header.data() + 5, 4);
        const uint8_t thread = header[4];
        ASSERT_LT(thread, Threads);
        // Each thread's frames must arrive as sequence 0, 1, 2 and so on, though frames from
        // different threads may alternate.
        ASSERT_EQ(sequence, next[thread]) << "thread " << int(thread);
        const auto expected = frame(thread, sequence);
        ASSERT_EQ(length + 9, expected.size());
        const auto payload = client.ReadExactly(length);
        ASSERT_TRUE(std::equal(payload.begin(), payload.end(), expected.begin() + 9));
        ++next[thread];
        ++frames;
    }
    for (auto& sender : senders) {
        sender.join();
    }
}

} // namespace

// Eight threads send framed messages to one client at once; every frame must
// arrive whole, and each thread's frames in the order it sent them, whether the
// bytes go through the worker's queue or straight from the senders' threads.
TEST(TCPSessionTest, ConcurrentSendsArriveWholeAndUninterleaved) {
    SendConcurrentlyAndCheck(false);
    SendConcurrentlyAndCheck(true);
}

// A peer that stops reading must not grow the server's memory without end: its
// session is closed once the unsent bytes pass the bound, and a reading peer on
// the same server receives everything.
TEST(TCPSessionTest, PeerThatStopsReadingIsClosedAtTheQueueBoundAndOthersGetEverything) {
    ServerHarness harness(2);
    constexpr size_t Limit = 256 * 1024;
    // The most bytes a session may hold unsent.
    harness.Server.SetSendQueueLimit(Limit);
    // Summed from the reader's SentHandler, which reports the bytes written to its socket.
    std::atomic<size_t> writtenToReader{0}; // as the server's session reports it
    harness.Configure = [&](ISession& session, size_t index) {
        if (index == 1) {
            session.SentHandler = [&](size_t bytes) { writtenToReader += bytes; };
        }
    };
    ASSERT_TRUE(harness.Start());
    LoopbackClient stalled(harness.Port());
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return logs.size() == 1; }));
    LoopbackClient reader(harness.Port());
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return logs.size() == 2; }));
    std::shared_ptr<ISession> stalledSession, readerSession;
    {
        std::lock_guard<std::mutex> guard(harness.Mutex);
        stalledSession = harness.Logs[0]->Session.lock();
        readerSession = harness.Logs[1]->Session.lock();
    }

    constexpr size_t Message = 64 * 1024;
    constexpr int Messages = 800; // 50 MiB, far beyond what the kernel buffers hold
    std::atomic<size_t> received{0};
    // Drains the reading client on its own thread until all 50 MiB have arrived or ReadSome
    // returns nothing.
    std::thread drain([&] {
        while (received < Message * Messages) {
            const auto bytes = reader.ReadSome();
            if (bytes.empty()) {
                break;
            }
            received += bytes.size();
        }
    });
    const auto payload = Pattern(Message);
    for (size_t i = 0; i < Messages; ++i) {
        // The stalled peer is sent the same bytes but never reads them, so its queue passes the
        // bound.
        stalledSession->Send(payload.data(), payload.size());
        readerSession->Send(payload.data(), payload.size());
        // Paced so that the reader's session never holds more than half the bound.
        if (!Eventually([&] { return (i + 1) * Message - writtenToReader.load() <= Limit / 2; })) {
            // Closing the reader ends the drain thread's read, so it can be joined before FAIL
            // returns.
            reader.Close();
            drain.join();
            std::lock_guard<std::mutex> guard(harness.Mutex);
            FAIL() << "the reading peer fell behind at message " << i << ", received " << received.load()
                   << ", its session closed " << harness.Logs[1]->Closes << " times, errors "
                   << harness.Logs[1]->Errors.size() << " "
                   << (harness.Logs[1]->Errors.empty() ? "" : harness.Logs[1]->Errors[0].second);
        }
    }
    drain.join();
    EXPECT_EQ(received.load(), Message * Messages);

    // The stalled session is closed once, with a single ENOBUFS error, while the reader received
    // everything and stays open.
    ASSERT_TRUE(harness.WaitFor([](const Logs& logs) { return logs[0]->Closes == 1; }));
    std::lock_guard<std::mutex> guard(harness.Mutex);
    ASSERT_EQ(harness.Logs[0]->Errors.size(), 1u);
    EXPECT_EQ(harness.Logs[0]->Errors[0].first, ENOBUFS);
    EXPECT_EQ(harness.Logs[0]->Errors[0].second.rfind("TCPSession Send Error: ", 0), 0u);
    EXPECT_EQ(harness.Logs[1]->Closes, 0);
    EXPECT_TRUE(harness.Logs[1]->Errors.empty());
}

TEST(TCPSessionTest, OutgoingConnectReportsSuccessAndFailure) {
    ServerHarness harness(1);
    harness.Configure = [](ISession& session, size_t) {
        ISession* raw = &session;
        auto record = session.ReceiveHandler;
        session.ReceiveHandler = [raw, record](const unsigned char* data, size_t length) {
            record(data, length);
            raw->Send(data, length); // echo
        };
    };
    ASSERT_TRUE(harness.Start());

    asio::io_context context;
    // The work guard keeps run() from returning while no operation is pending.
    auto work = asio::make_work_guard(context);
    std::thread runner([&] { context.run(); });

    std::mutex mutex;
    std::vector<std::string> events;
    auto session = std::make_shared<TCPSession>();
    session->ConnectHandler = [&](bool connected, const std::string& host, unsigned short port) {
        std::lock_guard<std::mutex> guard(mutex);
        events.push_back(std::string(connected ? "connected " : "failed ") + host + ":" +
                         std::to_string(port));
    };
    std::string echoed;
    session->ReceiveHandler = [&](const unsigned char* data, size_t length) {
        std::lock_guard<std::mutex> guard(mutex);
        echoed.append(reinterpret_cast<const char*>(data), length);
    };
    // Connect fails until PrepareConnect has given the session an io_context.
    EXPECT_FALSE(session->Connect("127.0.0.1", harness.Port())); // no socket prepared yet
    session->PrepareConnect(context);
    // True only means the attempt started; the outcome arrives through ConnectHandler, and through
    // ErrorHandler on failure.
    ASSERT_TRUE(session->Connect("127.0.0.1", harness.Port()));
    ASSERT_TRUE(Eventually([&] { return session->IsConnected(); }));
    session->Send(reinterpret_cast<const unsigned char*>("ping"), 4);
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> guard(mutex);
        return echoed == "ping";
    }));
    std::string address;
    unsigned short port = 0;
    session->GetRemoteEndpoint(address, port);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, harness.Port());

    // A port nobody listens on: the one that was just freed.
    const uint16_t closedPort = harness.Port();
    // Stopping the server frees its port, so the next attempt is refused.
    harness.Server.Stop();
    auto failing = std::make_shared<TCPSession>();
    std::vector<std::pair<int, std::string>> errors;
    failing->ConnectHandler = session->ConnectHandler;
    failing->ErrorHandler = [&](int code, const std::string& message) {
        std::lock_guard<std::mutex> guard(mutex);
        errors.emplace_back(code, message);
    };
    failing->PrepareConnect(context);
    ASSERT_TRUE(failing->Connect("127.0.0.1", closedPort));
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> guard(mutex);
        return !errors.empty();
    }));
    {
        std::lock_guard<std::mutex> guard(mutex);
        EXPECT_EQ(errors[0].first, ECONNREFUSED);
        EXPECT_EQ(errors[0].second.rfind("TCPSession HandleConnect Error: ", 0), 0u);
        // The first event is from the successful connection, which used the same port number; the
        // refused attempt adds the second.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0], "connected 127.0.0.1:" + std::to_string(closedPort));
        EXPECT_EQ(events[1], "failed 127.0.0.1:" + std::to_string(closedPort));
    }
    // First close the session, drop the work guard and wait for the disconnect. Only then stop the
    // context, so the runner thread returns and can be joined.
    session->Close();
    work.reset();
    ASSERT_TRUE(Eventually([&] { return !session->IsConnected(); }));
    context.stop();
    runner.join();
}

TEST(TCPSessionTest, SessionNotOwnedBySharedPtrRefusesToRead) {
    // A stack object that no shared_ptr owns; Read requires such ownership and throws
    // std::bad_weak_ptr without it.
    TCPSession session;
    EXPECT_THROW(session.Read(), std::bad_weak_ptr);
}
