#pragma once

#include "BatchQueue.h"
#include "NatsPayload.h"
#include "NatsSecurity.h"
#include "TradeApi/Order.h"
#include "TradeApi/Tick.h"
#include "TradeApi/TradeOrder.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>

struct __natsConnection;
struct __natsOptions;
struct __natsSubscription;

namespace Tesmora {
namespace Gateway {

// Publishes ticks, order returns and fills on NATS, as JSON, on the subjects
// <prefix>.tick.<InstrumentID>, <prefix>.order.<UserID> and
// <prefix>.fill.<UserID>, each ID one token (Subjects::EncodeToken).
//
// The Publish calls come from the adapters' callback threads and never wait
// on NATS: they copy the record onto a bounded queue, or count it dropped
// when the queue is full. One thread of the publisher's own, in the
// scheduler's idle class, encodes and hands the messages to the NATS client,
// which reconnects by itself. What the client holds while the server is away
// counts as buffered until it reaches the server, and as dropped when it
// cannot take it (past its reconnect buffer) or throws it away at the end.
class NatsPublisher {
public:
    struct Settings {
        std::string Url = "nats://127.0.0.1:4222"; // may hold user information: never printed
        Apps::NatsSecurity Security;
        std::string Prefix = "tesmora"; // heads every subject: gateways apart on one server
        std::string UserID;             // of the subjects of orders and fills
        std::string Stream;             // a JetStream stream over the tick subjects; empty: none
        bool Gbk = false;               // front texts in GBK: made UTF-8 before they are written
        // The limits of a stream the publisher creates; one that exists is
        // taken as it is.
        int64_t StreamMaxAgeSeconds = 7 * 24 * 3600;
        int64_t StreamMaxBytes = int64_t(10) << 30;
        size_t QueueLimit = 65536; // records waiting for the publishing thread
        int ReconnectBufferBytes = 8 << 20;
        // The publishing thread in the scheduler's idle class, so that it
        // never competes with the tick path; off only to measure the path's
        // own cost (bench_nats).
        bool IdlePriority = true;
    };
    struct Counts {
        uint64_t Published = 0;  // written to the server
        uint64_t Buffered = 0;   // held by the client while the server is away
        uint64_t Dropped = 0;    // past the queue or the client's buffer, or thrown away at the end
        uint64_t ThrownAway = 0; // of Dropped: held by the client when the publisher stopped
        bool Connected = false;
        bool Known = false;        // connected, or a second after the start tried why not
        std::string LastError;     // the client's last error in words; empty: none
        bool StreamReady = false;  // the stream exists (always false without one)
        std::string StreamProblem; // why the stream cannot be set up, in words; empty: none seen
        std::string StreamWarning; // what is amiss with the stream bound; empty: nothing
    };

    explicit NatsPublisher(Settings settings);
    ~NatsPublisher();
    NatsPublisher(const NatsPublisher&) = delete;
    NatsPublisher& operator=(const NatsPublisher&) = delete;

    // Starts connecting (in the background when the server is not there yet)
    // and the publishing thread. False, with the reason, for settings the
    // client refuses. Call once, before any Publish.
    bool Start(std::string& error);
    // Flushes what the client holds (for a second at most) and stops.
    // Called by the destructor; any thread but a callback of this publisher.
    void Stop();

    // Any thread; never blocks on NATS.
    void Publish(const TradeApi::Tick& tick);
    void PublishOrder(const TradeApi::Order& order);
    void PublishFill(const TradeApi::TradeOrder& trade);

    Counts GetCounts() const;

    // Calls `received` with the payload of every message on the subject, on
    // the NATS client's thread, from Start until Stop. After Start; false,
    // with the reason, when the client refuses.
    using Receiver = std::function<void(const std::string& payload)>;
    bool Subscribe(const std::string& subject, Receiver received, std::string& error);

    // <prefix>.<kind>.<id>, the ID one token.
    std::string SubjectOf(const char* kind, const std::string& id) const;

private:
    using Record = std::variant<TradeApi::Tick, TradeApi::Order, TradeApi::TradeOrder>;
    struct Link;

    template <class T> void Offer(const T& record);
    void Run();
    void Send(const Record& record);
    void EnsureStream();
    void Probe();
    std::string LastError(bool connected) const;

    const Settings Config;
    const std::string OrderSubject; // <prefix>.order.<UserID>
    const std::string FillSubject;  // <prefix>.fill.<UserID>
    // Set by Start, released by Stop; the NATS client is thread-safe.
    __natsOptions* Options = nullptr;
    __natsConnection* Connection = nullptr;
    std::thread Publisher;
    // Set by Subscribe, released by Stop before the connection.
    __natsSubscription* Subscription = nullptr;
    Receiver Received;

    // Callback threads offer, the publishing thread takes.
    BatchQueue<Record> Queue;
    // The counts and what the client's threads report; theirs until the
    // connection's closed callback.
    std::shared_ptr<Link> Events;
    std::atomic<bool> StreamReady{false}; // set by the publishing thread
    mutable std::mutex ProblemMutex;
    std::string StreamProblem;       // written by the publishing thread; guarded by ProblemMutex
    std::string StreamWarning;       // written by the publishing thread; guarded by ProblemMutex
    std::string ProbeFailure;        // written by the publishing thread; guarded by ProblemMutex
    std::atomic<bool> Probed{false}; // set by the publishing thread
    // When EnsureStream may try again; the publishing thread's alone.
    std::chrono::steady_clock::time_point NextStreamTry{};
    // The publishing thread's alone: the payloads' buffer, and each
    // instrument's tick subject, made once.
    PayloadWriter Payloads;
    std::unordered_map<std::string, std::string> TickSubjects;
    // When Probe may look again; the publishing thread's alone. A second's
    // grace at the start, for the first connect.
    std::chrono::steady_clock::time_point NextProbe =
        std::chrono::steady_clock::now() + std::chrono::seconds(1);
};

} // namespace Gateway
} // namespace Tesmora
