#include "NatsPublisher.h"

#include "NatsPayload.h"
#include "SubjectTokens.h"
#include "Utils/GbkToUtf8.h"

#include <nats/nats.h>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <utility>
#include <vector>

namespace Tesmora {
namespace Gateway {

// What the client's threads report of the connection, with the counts they
// move. The client calls back on threads of its own, and may still after the
// publisher closed its connection, until the closed callback: that one ends
// the link's use by them.
struct NatsPublisher::Link {
    std::atomic<uint64_t> Published{0};
    std::atomic<uint64_t> Buffered{0};
    std::atomic<uint64_t> Dropped{0};
    std::atomic<uint64_t> ThrownAway{0};
    std::mutex Mutex; // guards the three below
    std::condition_variable ClosedChanged;
    bool Closed = false;
    std::string AsyncError; // the last error the client reported on its own

    // Connected, or connected again: what the client held has gone out.
    static void OnConnected(natsConnection*, void* closure) {
        Link& link = *static_cast<Link*>(closure);
        link.Published.fetch_add(link.Buffered.exchange(0));
    }
    static void OnClosed(natsConnection*, void* closure) {
        Link& link = *static_cast<Link*>(closure);
        std::lock_guard<std::mutex> guard(link.Mutex);
        link.Closed = true;
        link.ClosedChanged.notify_all();
    }
    static void OnError(natsConnection*, natsSubscription*, natsStatus status, void* closure) {
        Link& link = *static_cast<Link*>(closure);
        std::lock_guard<std::mutex> guard(link.Mutex);
        link.AsyncError = natsStatus_GetText(status);
    }
    bool WaitClosed(std::chrono::seconds patience) {
        std::unique_lock<std::mutex> lock(Mutex);
        return ClosedChanged.wait_for(lock, patience, [this] { return Closed; });
    }
};

namespace {

// A link whose connection never reported its close: the client may still
// call it, so it is kept for the rest of the process.
std::mutex StrandedMutex;
std::vector<std::shared_ptr<void>> Stranded;

} // namespace

NatsPublisher::NatsPublisher(Settings settings)
    : Config(std::move(settings)), OrderSubject(SubjectOf("order", Config.UserID)),
      FillSubject(SubjectOf("fill", Config.UserID)), Queue(Config.QueueLimit),
      Events(std::make_shared<Link>()) {}

NatsPublisher::~NatsPublisher() {
    Stop();
}

std::string NatsPublisher::SubjectOf(const char* kind, const std::string& id) const {
    return Config.Prefix + "." + kind + "." + Subjects::EncodeToken(id);
}

bool NatsPublisher::Start(std::string& error) {
    Link* link = Events.get();
    // Each step runs only while the ones before it succeeded.
    const std::function<natsStatus()> steps[] = {
        [&] { return natsOptions_Create(&Options); },
        [&] { return natsOptions_SetURL(Options, Config.Url.c_str()); },
        [&] { return natsOptions_SetMaxReconnect(Options, -1); }, // for ever
        [&] { return natsOptions_SetReconnectWait(Options, 250); },
        [&] { return natsOptions_SetReconnectBufSize(Options, Config.ReconnectBufferBytes); },
        // With a connected handler set, a connect that finds no server
        // returns at once and goes on trying in the background.
        [&] { return natsOptions_SetRetryOnFailedConnect(Options, true, Link::OnConnected, link); },
        [&] { return natsOptions_SetReconnectedCB(Options, Link::OnConnected, link); },
        [&] { return natsOptions_SetClosedCB(Options, Link::OnClosed, link); },
        [&] { return natsOptions_SetErrorHandler(Options, Link::OnError, link); },
        // Written by the publishing thread at once, not by the client's
        // flusher after a wake-up: a tick is on the wire sooner.
        [&] { return natsOptions_SetSendAsap(Options, true); },
        [&] { return Apps::ApplyNatsSecurity(Options, Config.Security, error) ? NATS_OK : NATS_INVALID_ARG; },
        [&] {
            const natsStatus connect = natsConnection_Connect(&Connection, Options);
            return connect == NATS_NOT_YET_CONNECTED ? NATS_OK : connect;
        },
    };
    natsStatus status = NATS_OK;
    for (const auto& step : steps) {
        if (status == NATS_OK) {
            status = step();
        }
    }
    if (status != NATS_OK) {
        if (error.empty()) {
            error = Apps::NatsFailure(status);
        }
        error += " (" + Apps::WithoutUserInfo(Config.Url) + ")";
        natsConnection_Destroy(Connection);
        Connection = nullptr;
        natsOptions_Destroy(Options);
        Options = nullptr;
        return false;
    }
    Publisher = std::thread([this] { Run(); });
    return true;
}

void NatsPublisher::Stop() {
    Queue.Close();
    if (Publisher.joinable()) {
        Publisher.join();
    }
    if (Subscription != nullptr) {
        natsSubscription_Unsubscribe(Subscription);
        natsSubscription_Destroy(Subscription);
        Subscription = nullptr;
    }
    if (Connection != nullptr) {
        const bool flushed = natsConnection_FlushTimeout(Connection, 1000) == NATS_OK;
        natsConnection_Close(Connection);
        if (!Events->WaitClosed(std::chrono::seconds(10))) {
            std::lock_guard<std::mutex> guard(StrandedMutex);
            Stranded.push_back(Events);
        }
        natsConnection_Destroy(Connection);
        Connection = nullptr;
        // What the client still held went out with the flush, or is lost.
        const uint64_t held = Events->Buffered.exchange(0);
        (flushed ? Events->Published : Events->ThrownAway).fetch_add(held);
        if (!flushed) {
            Events->Dropped.fetch_add(held);
        }
    }
    natsOptions_Destroy(Options);
    Options = nullptr;
}

bool NatsPublisher::Subscribe(const std::string& subject, Receiver received, std::string& error) {
    Received = std::move(received);
    const auto onMessage = [](natsConnection*, natsSubscription*, natsMsg* message, void* closure) {
        const std::string payload(natsMsg_GetData(message), size_t(natsMsg_GetDataLength(message)));
        natsMsg_Destroy(message);
        static_cast<NatsPublisher*>(closure)->Received(payload);
    };
    const natsStatus status =
        natsConnection_Subscribe(&Subscription, Connection, subject.c_str(), onMessage, this);
    if (status != NATS_OK) {
        error = natsStatus_GetText(status);
        Subscription = nullptr;
        return false;
    }
    return true;
}

template <class T> void NatsPublisher::Offer(const T& record) {
    if (!Queue.Emplace(std::in_place_type<T>, record)) {
        Events->Dropped.fetch_add(1, std::memory_order_relaxed);
    }
}

void NatsPublisher::Publish(const TradeApi::Tick& tick) {
    Offer(tick);
}

void NatsPublisher::PublishOrder(const TradeApi::Order& order) {
    Offer(order);
}

void NatsPublisher::PublishFill(const TradeApi::TradeOrder& trade) {
    Offer(trade);
}

NatsPublisher::Counts NatsPublisher::GetCounts() const {
    Counts counts;
    counts.Published = Events->Published.load(std::memory_order_relaxed);
    counts.Buffered = Events->Buffered.load(std::memory_order_relaxed);
    counts.Dropped = Events->Dropped.load(std::memory_order_relaxed);
    counts.ThrownAway = Events->ThrownAway.load(std::memory_order_relaxed);
    counts.Connected =
        Connection != nullptr && natsConnection_Status(Connection) == NATS_CONN_STATUS_CONNECTED;
    counts.Known = counts.Connected || Probed.load();
    counts.LastError = LastError(counts.Connected);
    counts.StreamReady = StreamReady.load();
    std::lock_guard<std::mutex> guard(ProblemMutex);
    counts.StreamProblem = StreamProblem;
    counts.StreamWarning = StreamWarning;
    return counts;
}

// While the server is away, why the client cannot reach it; else the last
// error it reported on its own (a permission refused, say).
std::string NatsPublisher::LastError(bool connected) const {
    if (!connected) {
        std::lock_guard<std::mutex> guard(ProblemMutex);
        if (!ProbeFailure.empty()) {
            return ProbeFailure;
        }
    }
    if (Connection != nullptr && !connected) {
        const char* text = nullptr;
        const natsStatus status = natsConnection_GetLastError(Connection, &text);
        if (status != NATS_OK) {
            return text != nullptr && *text != '\0' ? text : natsStatus_GetText(status);
        }
    }
    std::lock_guard<std::mutex> guard(Events->Mutex);
    return Events->AsyncError;
}

void NatsPublisher::Run() {
    // The lowest class of the scheduler: this thread takes only what the tick
    // path leaves of the processors, so publishing never competes with it; a
    // machine too busy for both fills the queue, and its bound drops.
    if (Config.IdlePriority) {
        sched_param lowest{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &lowest);
    }
    pthread_setname_np(pthread_self(), "nats-publish");
    std::deque<Record> batch;
    // Woken by records; every so often without, to set up the stream once the
    // server is there.
    while (Queue.Take(batch, std::chrono::milliseconds(200))) {
        Probe();
        EnsureStream();
        for (const Record& record : batch) {
            Send(record);
        }
    }
}

void NatsPublisher::Send(const Record& record) {
    const std::string* subject = &FillSubject;
    std::string_view text;
    if (const auto* tick = std::get_if<TradeApi::Tick>(&record)) {
        auto known = TickSubjects.find(tick->InstrumentID);
        if (known == TickSubjects.end()) {
            known = TickSubjects.emplace(tick->InstrumentID, SubjectOf("tick", tick->InstrumentID)).first;
        }
        subject = &known->second;
        text = Payloads.Write(*tick);
    } else if (const auto* order = std::get_if<TradeApi::Order>(&record)) {
        subject = &OrderSubject;
        std::string utf8;
        if (Config.Gbk) {
            // The status text is the one front text of the three records. A
            // text that is no GBK either is written as it is, its invalid
            // bytes U+FFFD.
            utf8 = Utils::GbkToUtf8(order->StatusMsg.c_str());
        }
        text = Payloads.Write(*order, utf8.empty() ? nullptr : &utf8);
    } else {
        text = Payloads.Write(std::get<TradeApi::TradeOrder>(record));
    }
    const natsStatus status =
        natsConnection_Publish(Connection, subject->c_str(), text.data(), static_cast<int>(text.size()));
    if (status != NATS_OK) {
        Events->Dropped.fetch_add(1, std::memory_order_relaxed);
    } else if (natsConnection_Status(Connection) == NATS_CONN_STATUS_CONNECTED) {
        Events->Published.fetch_add(1, std::memory_order_relaxed);
    } else {
        Events->Buffered.fetch_add(1, std::memory_order_relaxed);
    }
}

// While the connection is down, why: the client's reconnecting says only that
// no server is available, even when one answers and refuses the credentials.
// A connection of its own, tried every few seconds without retries, gets the
// server's reason.
void NatsPublisher::Probe() {
    const auto now = std::chrono::steady_clock::now();
    const bool connected = natsConnection_Status(Connection) == NATS_CONN_STATUS_CONNECTED;
    if (connected || now < NextProbe) {
        if (connected) {
            std::lock_guard<std::mutex> guard(ProblemMutex);
            ProbeFailure.clear();
        }
        return;
    }
    NextProbe = now + std::chrono::seconds(5);
    natsOptions* options = nullptr;
    natsConnection* probe = nullptr;
    std::string failure;
    natsStatus status = natsOptions_Create(&options);
    const std::function<natsStatus()> steps[] = {
        [&] { return natsOptions_SetURL(options, Config.Url.c_str()); },
        [&] { return natsOptions_SetAllowReconnect(options, false); },
        [&] { return natsOptions_SetTimeout(options, 2000); },
        [&] {
            return Apps::ApplyNatsSecurity(options, Config.Security, failure) ? NATS_OK : NATS_INVALID_ARG;
        },
        [&] { return natsConnection_Connect(&probe, options); },
    };
    for (const auto& step : steps) {
        if (status == NATS_OK) {
            status = step();
        }
    }
    if (status != NATS_OK && failure.empty()) {
        failure = Apps::NatsFailure(status);
    }
    natsConnection_Destroy(probe);
    natsOptions_Destroy(options);
    std::lock_guard<std::mutex> guard(ProblemMutex);
    ProbeFailure = failure;
    Probed.store(true);
}

// Binds the stream when it exists, creates it over the tick subjects, with
// its limits, when it does not; tried again every few seconds while the
// server is away or refuses, not on every batch.
void NatsPublisher::EnsureStream() {
    const auto now = std::chrono::steady_clock::now();
    if (Config.Stream.empty() || StreamReady.load() || now < NextStreamTry ||
        natsConnection_Status(Connection) != NATS_CONN_STATUS_CONNECTED) {
        return;
    }
    NextStreamTry = now + std::chrono::seconds(5);
    jsCtx* js = nullptr;
    if (natsConnection_JetStream(&js, Connection, nullptr) != NATS_OK) {
        return;
    }
    jsStreamInfo* info = nullptr;
    jsErrCode code = static_cast<jsErrCode>(0);
    natsStatus status = js_GetStreamInfo(&info, js, Config.Stream.c_str(), nullptr, &code);
    if (status == NATS_NOT_FOUND) {
        jsStreamConfig config;
        jsStreamConfig_Init(&config);
        config.Name = Config.Stream.c_str();
        const std::string ticks = Config.Prefix + ".tick.>";
        const char* subjects[] = {ticks.c_str()};
        config.Subjects = subjects;
        config.SubjectsLen = 1;
        config.Storage = js_FileStorage;
        // Bounded: an unbounded recording grows until the server's store is full.
        config.MaxAge = Config.StreamMaxAgeSeconds * 1000000000LL;
        config.MaxBytes = Config.StreamMaxBytes;
        status = js_AddStream(&info, js, &config, nullptr, &code);
    }
    std::string warning;
    if (status == NATS_OK && info != nullptr && info->Config != nullptr && info->Config->MaxAge <= 0 &&
        info->Config->MaxBytes < 0 && info->Config->MaxMsgs < 0) {
        warning = "stream " + Config.Stream +
                  " has no limits, so it grows until the server's store is full; give it a maximum age or "
                  "size (nats stream edit " +
                  Config.Stream + " --max-age 7d)";
    }
    jsStreamInfo_Destroy(info);
    jsCtx_Destroy(js);
    std::string problem;
    if (status == NATS_NO_RESPONDERS) {
        // Nothing answers the JetStream API: the server runs without it.
        problem = "the NATS server at " + Apps::WithoutUserInfo(Config.Url) +
                  " has no JetStream, so stream " + Config.Stream +
                  " cannot record the ticks; start it with `nats-server -js` (or jetstream in its "
                  "configuration)";
    } else if (status != NATS_OK) {
        problem = "stream " + Config.Stream + " cannot be set up: " + natsStatus_GetText(status) +
                  (code != 0 ? " (JetStream error " + std::to_string(int(code)) + ")" : "");
    }
    std::lock_guard<std::mutex> guard(ProblemMutex);
    StreamProblem = problem;
    StreamWarning = warning;
    if (status == NATS_OK) {
        StreamReady.store(true);
    }
}

} // namespace Gateway
} // namespace Tesmora
