/*
 * Runs one front connection on a private asio context and thread. Registered fronts are parsed on
 * that thread and connected in turn, and every byte received is fed to a per-connection package
 * collector whose packages reach the owner's Events. A Generation counter is bumped on each
 * connection attempt, disconnection and stop, so handlers of an older session ignore themselves
 * and nothing of a dropped connection is raised after its OnDisconnected. A socket close, a
 * malformed stream or a silent front each rotates to the next front and arms a reconnect timer.
 * Other threads only send, through the session read under SessionMutex, and read the trading day.
 */
#include "FrontConnection.h"

#include "FTD/CTPFields.h"
#include "FTD/FTDProtocol.h"
#include "Utils/FieldText.h"

#include <asio/post.hpp>

#include <cstdio>
#include <ctime>
#include <fstream>

namespace Tesmora {
namespace CtpApi {

// The keep-alive callback goes through Send, which drops the frame while no connection is up, so
// the sender can run from Start on.
FrontConnection::FrontConnection(Events& events, std::string flowFolder)
    : Sink(events), FlowFolder(std::move(flowFolder)), Timing(StandInTiming::FromEnvironment()),
      KeepAlives(Timing.KeepAlive, [this] { Send(FTD::KeepAliveFrame, sizeof FTD::KeepAliveFrame); }) {}

FrontConnection::~FrontConnection() {
    Stop();
}

void FrontConnection::Start() {
    if (!Thread.joinable()) {
        Thread = std::thread([this] { ThreadMain(); });
        KeepAlives.Start();
    }
}

void FrontConnection::ThreadMain() {
    ThreadId.store(std::this_thread::get_id());
    {
        // The work guard keeps run() from returning while no handler is queued, as before any
        // front is registered.
        auto work = asio::make_work_guard(Context);
        for (;;) {
            try {
                // A handler that throws is reported and run() resumes; only a stop makes run()
                // return normally and end the loop.
                Context.run();
                break;
            } catch (const std::exception& e) {
                std::printf("* Exception on the CTP API thread: %s\n", e.what());
            }
        }
    }
    {
        std::lock_guard<std::mutex> guard(DoneMutex);
        Done = true;
    }
    DoneChanged.notify_all();
    if (Finally) {
        // The object may be gone once this returns; nothing of it is touched after.
        std::function<void()> finally = std::move(Finally);
        finally();
    }
}

void FrontConnection::Stop() {
    KeepAlives.Stop();
    Context.stop();
    // On the API thread itself a join would never return, so there the thread is only left to end.
    if (Thread.joinable() && !OnApiThread()) {
        Thread.join();
    }
    // The thread has ended (or never ran): close what is left without raising anything.
    ++Generation;
    Connected.store(false);
    if (auto session = CurrentSession()) {
        session->Finalize();
    }
}

void FrontConnection::ReleaseOwner(std::function<void()> destroy) {
    if (OnApiThread()) {
        StopFromApiThread(std::move(destroy));
        return;
    }
    Stop();
    destroy();
}

void FrontConnection::RememberTradingDay(const ReceivedPackage& loginAnswer) {
    for (const auto& field : loginAnswer.Fields) {
        if (field.Fid == FTD::Fid::RspUserLogin) {
            const auto login = FTD::RspUserLoginLayout().Decode(loginAnswer.Data(field), field.Length);
            std::lock_guard<std::mutex> guard(TradingDayMutex);
            LastTradingDay = Utils::FieldText(login.TradingDay);
        }
    }
}

const char* FrontConnection::TradingDay() {
    // Each caller's thread gets its own copy, stable until its next call.
    thread_local char day[sizeof(TThostFtdcDateType)];
    std::lock_guard<std::mutex> guard(TradingDayMutex);
    Utils::CopyText(day, LastTradingDay);
    return day;
}

int FrontConnection::Join() {
    if (OnApiThread()) {
        return -1;
    }
    std::unique_lock<std::mutex> lock(DoneMutex);
    // A thread never started leaves Thread unjoinable, so the wait does not block forever.
    DoneChanged.wait(lock, [this] { return Done || !Thread.joinable(); });
    return 0;
}

void FrontConnection::StopFromApiThread(std::function<void()> finally) {
    KeepAlives.Stop();
    Stopping = true;
    ++Generation;
    Connected.store(false);
    // Finally is stored before the context stops, since ThreadMain reads it as soon as run()
    // returns after the current handler.
    Finally = std::move(finally);
    Thread.detach();
    Context.stop();
}

void FrontConnection::RegisterFront(const std::string& address) {
    asio::post(Context, [this, address] {
        std::string rest = address;
        const size_t scheme = rest.find("://");
        if (scheme != std::string::npos) {
            rest = rest.substr(scheme + 3);
        }
        const size_t colon = rest.rfind(':');
        if (colon == std::string::npos) {
            return; // no port: nothing to connect to
        }
        Front front{rest.substr(0, colon), rest.substr(colon + 1), address};
        if (front.Host.size() >= 2 && front.Host.front() == '[' && front.Host.back() == ']') {
            front.Host = front.Host.substr(1, front.Host.size() - 2);
        }
        // A front already registered under the same full address is ignored.
        for (const Front& known : Fronts) {
            if (known.Address == address) {
                return;
            }
        }
        Fronts.push_back(std::move(front));
        // Connects at once only when no session exists; during a reconnect wait the timer later
        // finds the session set and does nothing.
        if (Session == nullptr) {
            Connect();
        }
    });
}

std::shared_ptr<NetApi::TCPSession> FrontConnection::CurrentSession() {
    std::lock_guard<std::mutex> guard(SessionMutex);
    return Session;
}

void FrontConnection::Connect() {
    if (Stopping || Fronts.empty()) {
        return;
    }
    const Front& front = Fronts[Current % Fronts.size()];
    const uint64_t generation = ++Generation;
    auto session = std::make_shared<NetApi::TCPSession>();
    session->PrepareConnect(Context);
    session->SetBufferSize(64 * 1024);
    // A request goes out from the caller's thread: its answer is what someone waits for.
    session->SetDirectSend(true);
    // Each handler captures the generation of its session, so a late callback from a replaced
    // session is dropped.
    session->ConnectHandler = [this, generation](bool connected, const std::string&, unsigned short) {
        if (generation != Generation) {
            return;
        }
        if (connected) {
            HandleConnected(generation);
        } else {
            Disconnect(ReadFailure);
        }
    };
    session->ReceiveHandler = [this, generation](const unsigned char* data, size_t length) {
        HandleReceive(generation, data, length);
    };
    session->CloseHandler = [this, generation] {
        if (generation == Generation) {
            Disconnect(ReadFailure);
        }
    };
    {
        std::lock_guard<std::mutex> guard(SessionMutex);
        Session = session;
    }
    int port = 0;
    try {
        port = std::stoi(front.Port);
    } catch (const std::exception&) {
        port = 0;
    }
    try {
        session->Connect(front.Host, port);
    } catch (const std::exception&) {
        Disconnect(ReadFailure); // unresolvable host: try again later
    }
}

void FrontConnection::HandleConnected(uint64_t generation) {
    // A fresh collector per connection, so half a package left from the old stream is never joined
    // to the new one.
    Collector = std::make_unique<PackageCollector>([this, generation](ReceivedPackage& package) {
        if (generation == Generation) {
            Sink.OnPackage(package);
        }
    });
    LastHeard = std::chrono::steady_clock::now();
    Connected.store(true);
    WriteConnectionFile();
    ScheduleDeadFrontCheck();
    Sink.OnConnected();
    // Set again after OnConnected so the time the owner spent in it is not counted as silence.
    LastHeard = std::chrono::steady_clock::now();
}

void FrontConnection::HandleReceive(uint64_t generation, const unsigned char* data, size_t length) {
    if (generation != Generation || !Collector) {
        return;
    }
    Collector->Feed(data, length);
    // After the events it raised: however long they took, the front was not silent.
    LastHeard = std::chrono::steady_clock::now();
    // The collector is not replaced while it feeds; a fault ends the connection afterwards.
    if (generation == Generation && Collector->Malformed()) {
        Disconnect(MalformedData);
    }
}

void FrontConnection::Disconnect(int reason) {
    // The exchange makes OnDisconnected fire once per connection; a failed connect, never marked
    // connected, raises nothing but still rotates and retries.
    const bool wasConnected = Connected.exchange(false);
    ++Generation;
    DeadFrontTimer.cancel();
    std::shared_ptr<NetApi::TCPSession> session;
    {
        std::lock_guard<std::mutex> guard(SessionMutex);
        // Swapping under the mutex makes senders on other threads see no session from here on.
        session.swap(Session);
    }
    if (session) {
        session->Close();
    }
    if (wasConnected) {
        Sink.OnDisconnected(reason);
    }
    // The next attempt goes to the next front, as brokers' fronts back each other up.
    if (!Fronts.empty()) {
        Current = (Current + 1) % Fronts.size();
    }
    ScheduleReconnect();
}

void FrontConnection::ScheduleReconnect() {
    if (Stopping) {
        return;
    }
    ReconnectTimer.expires_after(Timing.Reconnect);
    ReconnectTimer.async_wait([this](const std::error_code& error) {
        // Session may already be set by a RegisterFront that connected during the wait.
        if (!error && Session == nullptr) {
            Connect();
        }
    });
}

void FrontConnection::ScheduleDeadFrontCheck() {
    DeadFrontTimer.expires_after(Timing.KeepAlive);
    const uint64_t generation = Generation;
    DeadFrontTimer.async_wait([this, generation](const std::error_code& error) {
        if (error || generation != Generation || !Connected.load()) {
            return;
        }
        // With a 5-second keep-alive interval the front is declared dead after more than 15
        // seconds without data; each passing check arms the next one.
        if (std::chrono::steady_clock::now() - LastHeard > 3 * Timing.KeepAlive) {
            Disconnect(KeepAliveTimeout);
            return;
        }
        ScheduleDeadFrontCheck();
    });
}

int FrontConnection::Send(const unsigned char* data, size_t length) {
    if (!Connected.load()) {
        return -1;
    }
    auto session = CurrentSession();
    if (!session) {
        return -1;
    }
    session->Send(data, length);
    return 0;
}

int FrontConnection::SendPackage(FTD::FTDPackage& package) {
    if (!Connected.load()) {
        return -1;
    }
    package.Counter = Counter.fetch_add(1) + 1;
    if (!package.Encode(true)) {
        return -1;
    }
    return Send(package.Output.Data(), package.Output.Size());
}

void FrontConnection::WriteConnectionFile() {
    if (FlowFolder.empty()) {
        return;
    }
    // The folder is joined to the file name as is, so it must end with a separator.
    std::ofstream file(FlowFolder + "Connection.txt", std::ios::trunc);
    if (!file) {
        return;
    }
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    file << "front=" << Fronts[Current % Fronts.size()].Address << "\nconnected=" << when << "\n";
}

} // namespace CtpApi
} // namespace Tesmora
