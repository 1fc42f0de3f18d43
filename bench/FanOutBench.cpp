// Tick fan-out: for 1, 10, 100 and 300 downstream clients, the highest tick
// rate at which p99 from injection to the client's decoded receipt stays under
// 1 ms and no client misses a tick; for the market proxy, and beside it, in
// the same run, for a minimal broadcaster (one thread converting and encoding
// each tick once and writing it to the same number of sockets with
// non-blocking writes), the machine's baseline.
//
// The clients run in a process of their own (this program, started again with
// --receive), one thread reading every socket with large buffers and polling
// without sleeping, so that the measurement is of the sender, not of the
// receivers' wake-ups (which on a virtual machine take up to milliseconds).
//
// Usage: bench_fanout [--nats URL] [--clients N,N,...] [seconds per trial]   (default 1; 1,10,100,300)
// With --nats the proxy's host also publishes every tick on NATS, as the
// gateway does with --nats.
// Each rate is tried three times before it counts as failed.
//        bench_fanout --trial proxy|base CLIENTS RATE [seconds]
// One trial, its figures printed: for a profiler.
#include "BenchSetup.h"
#include "FTD/CTPFields.h"
#include "FTD/FTDPackage.h"
#include "FTD/FTDParser.h"
#include "FTD/ProxyRecords.h"
#include "FTD/TransIds.h"
#include "NatsTickListener.h"
#include "TradeApi/CTP/BasePath.h"
#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/CTP/CTPMarket.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace Tesmora;
using Clock = std::chrono::steady_clock;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

constexpr int64_t P99Limit = 1000000; // ns

// ---------------------------------------------------------------- receivers

// Microsecond buckets up to one second, the last one for everything later.
class Histogram {
public:
    void Add(int64_t nanoseconds) {
        const int64_t us = std::max<int64_t>(0, nanoseconds / 1000);
        ++Buckets[size_t(std::min<int64_t>(us, int64_t(Buckets.size()) - 1))];
        ++Count;
    }
    // The bucket (in ns) below which the share p of the samples lies.
    int64_t Percentile(double p) const {
        const uint64_t wanted = uint64_t(p * double(Count));
        uint64_t seen = 0;
        for (size_t us = 0; us < Buckets.size(); ++us) {
            seen += Buckets[us];
            if (seen > wanted) {
                return int64_t(us + 1) * 1000;
            }
        }
        return int64_t(Buckets.size()) * 1000;
    }

private:
    std::vector<uint64_t> Buckets = std::vector<uint64_t>(1000001);
    uint64_t Count = 0;
};

// One client connection: decodes the stream and takes the send time out of
// each tick's turnover, which every sender carries bit for bit.
class Client : public FTD::FTDParser {
public:
    Client(int socket, Histogram& latencies) : Socket(socket), Latencies(latencies) { Decompress = true; }
    ~Client() override { ::close(Socket); }

    void OnFieldData(uint16_t fid, const FTD::FTDFieldInfo&, const char* data, size_t length) override {
        if (fid != 0x0012 || length < 148) {
            return;
        }
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits = (bits << 8) | static_cast<unsigned char>(data[140 + i]); // Turnover, big-endian
        }
        double sent;
        std::memcpy(&sent, &bits, sizeof sent);
        if (sent == 0) {
            return; // a warm-up tick
        }
        Latencies.Add(Now() - int64_t(sent));
        ++Ticks;
    }

    const int Socket;
    long Ticks = 0;

private:
    Histogram& Latencies;
};

int ConnectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// --receive PORT CLIENTS: connects, says "ready", reads until its standard
// input closes, then prints "<fewest ticks of a client> <p50 ns> <p99 ns>".
int Receive(uint16_t port, int count) {
    // Named, so that a profile tells this process's thread from the sender's.
    pthread_setname_np(pthread_self(), "fanout-receive");
    Histogram latencies;
    std::vector<std::unique_ptr<Client>> clients;
    const int poller = ::epoll_create1(0);
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<Client>(ConnectTo(port), latencies));
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = clients.back().get();
        ::epoll_ctl(poller, EPOLL_CTL_ADD, clients.back()->Socket, &event);
    }
    epoll_event input{};
    input.events = EPOLLIN;
    input.data.ptr = nullptr;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, STDIN_FILENO, &input);
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<unsigned char> buffer(1 << 18);
    std::array<epoll_event, 64> events;
    for (bool running = true; running;) {
        const int ready = ::epoll_wait(poller, events.data(), int(events.size()), 0);
        for (int i = 0; i < ready; ++i) {
            auto* client = static_cast<Client*>(events[size_t(i)].data.ptr);
            if (client == nullptr) {
                running = false; // the parent closed our input: the trial is over
                continue;
            }
            for (;;) {
                const ssize_t n = ::recv(client->Socket, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                        ::epoll_ctl(poller, EPOLL_CTL_DEL, client->Socket, nullptr);
                    }
                    break;
                }
                client->Feed(buffer.data(), size_t(n));
            }
        }
    }
    long fewest = clients.empty() ? 0 : clients.front()->Ticks;
    for (const auto& client : clients) {
        fewest = std::min(fewest, client->Ticks);
    }
    std::printf("%ld %lld %lld\n", fewest, static_cast<long long>(latencies.Percentile(0.50)),
                static_cast<long long>(latencies.Percentile(0.99)));
    return 0;
}

// The receiver process, seen from the parent.
class ReceiverProcess {
public:
    ReceiverProcess(const char* self, uint16_t port, int clients) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const std::string portText = std::to_string(port), countText = std::to_string(clients);
        char* const argv[] = {const_cast<char*>(self), const_cast<char*>("--receive"),
                              const_cast<char*>(portText.c_str()), const_cast<char*>(countText.c_str()),
                              nullptr};
        if (posix_spawn(&Pid, self, &actions, nullptr, argv, environ) != 0) {
            std::perror("posix_spawn");
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        Input = toChild[1];
        Output = ::fdopen(fromChild[0], "r");
        char line[64] = {};
        if (std::fgets(line, sizeof line, Output) == nullptr || std::strncmp(line, "ready", 5) != 0) {
            std::fprintf(stderr, "the receiver process did not start\n");
            std::exit(1);
        }
    }

    // Ends the trial: the fewest ticks a client got, p50 and p99 in ns.
    void Finish(long& fewest, int64_t& p50, int64_t& p99) {
        ::close(Input);
        long long a = 0, b = 0;
        if (std::fscanf(Output, "%ld %lld %lld", &fewest, &a, &b) != 3) {
            fewest = -1;
        }
        p50 = a;
        p99 = b;
        std::fclose(Output);
        int status = 0;
        ::waitpid(Pid, &status, 0);
    }

private:
    pid_t Pid = 0;
    int Input = -1;
    FILE* Output = nullptr;
};

// ---------------------------------------------------------------- senders

// What a trial sends through: connects nothing itself, takes ticks.
class Sender {
public:
    virtual ~Sender() = default;
    virtual uint16_t Port() = 0;
    virtual bool AllConnected(int clients) = 0;
    virtual void Send(CThostFtdcDepthMarketDataField& depth) = 0;
};

// The market proxy, ticks injected where the CTP API would deliver them.
// The NATS server the proxy's host publishes every tick on; empty: none.
std::string NatsUrl;

class ProxySender : public Sender {
public:
    ProxySender() {
        if (!NatsUrl.empty()) {
            Listener = std::make_unique<Bench::NatsTickListener>(
                NatsUrl, Gateway::NatsPublisher::Settings().QueueLimit);
            Market.SetListener(Listener.get());
        }
        // No front on port 1: the adapter stays unconnected, the ticks are injected.
        TradeApi::OpenParams params = Bench::ProxiedParams(1, "bench_fanout");
        params.Configs["Proxy.IdleSeconds"] = "0"; // the receivers send no keep-alives
        Market.Open(params);
    }
    uint16_t Port() override { return Market.GetProxyServer()->GetServer()->GetBoundPort(); }
    bool AllConnected(int clients) override {
        return Market.GetProxyServer()->SessionCount() == size_t(clients);
    }
    void Send(CThostFtdcDepthMarketDataField& depth) override { Market.OnRtnDepthMarketData(&depth); }

private:
    std::unique_ptr<Bench::NatsTickListener> Listener; // declared first: it outlives the adapter
    TradeApi::CTPMarket Market;
};

// The baseline: the caller's thread converts and encodes each tick once, as
// the proxy does, and offers the bytes to every socket without blocking;
// what a socket does not take waits for that socket's next turn.
class BroadcastSender : public Sender {
public:
    BroadcastSender() {
        Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(Listener, 1024) != 0 ||
            ::getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("listen");
            std::exit(1);
        }
        BoundPort = ntohs(address.sin_port);
        Package.TransID = FTD::TransId::DepthMarketDataPush;
    }
    ~BroadcastSender() override {
        for (const Peer& peer : Peers) {
            ::close(peer.Socket);
        }
        ::close(Listener);
    }
    uint16_t Port() override { return BoundPort; }
    bool AllConnected(int clients) override {
        while (int(Peers.size()) < clients) {
            const int fd = ::accept(Listener, nullptr, nullptr);
            if (fd < 0) {
                return false;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            Peers.push_back(Peer{fd, {}});
        }
        return true;
    }
    void Send(CThostFtdcDepthMarketDataField& depth) override {
        const TradeApi::Tick tick = TradeApi::ConvertDepthMarketData(depth);
        Package.Output.Clear();
        Package.ClearFields();
        Package.AddRecord(FTD::Fid::DepthMarketData, FTD::DepthMarketDataLayout(),
                          FTD::DepthMarketDataFieldFrom(tick));
        if (!Package.Encode(true)) {
            return;
        }
        const unsigned char* data = Package.Output.Data();
        const size_t length = Package.Output.Size();
        for (Peer& peer : Peers) {
            if (!peer.Waiting.empty()) {
                peer.Waiting.insert(peer.Waiting.end(), data, data + length);
                Flush(peer);
                continue;
            }
            const ssize_t sent = ::send(peer.Socket, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
            const size_t taken = sent > 0 ? size_t(sent) : 0;
            peer.Waiting.insert(peer.Waiting.end(), data + taken, data + length);
        }
    }

private:
    struct Peer {
        int Socket;
        std::vector<unsigned char> Waiting;
    };
    static void Flush(Peer& peer) {
        const ssize_t sent =
            ::send(peer.Socket, peer.Waiting.data(), peer.Waiting.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            peer.Waiting.erase(peer.Waiting.begin(), peer.Waiting.begin() + sent);
        }
    }

    int Listener = -1;
    uint16_t BoundPort = 0;
    std::vector<Peer> Peers;
    FTD::FTDPackage Package;
};

// ---------------------------------------------------------------- trials

struct Trial {
    bool Passed;
    long Fewest; // ticks the worst-served client got
    long Sent;
    int64_t P50;
    int64_t P99;
};

Trial RunTrial(const char* self, Sender& sender, int clients, int rate, double seconds) {
    ReceiverProcess receivers(self, sender.Port(), clients);
    while (!sender.AllConnected(clients)) {
        std::this_thread::yield();
    }
    CThostFtdcDepthMarketDataField depth = Bench::SampleDepth();
    // Warm-up ticks (no send time) first: the first ticks of fresh
    // connections and a fresh process pay for page faults and wake-ups that
    // no later tick pays for.
    depth.Turnover = 0;
    for (int i = 0; i < 100; ++i) {
        sender.Send(depth);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long total = long(rate * seconds);
    const auto start = Clock::now();
    // Each millisecond's ticks go out together, then the thread sleeps: a
    // spinning pacer would take a core from the threads being measured.
    const long perMillisecond = std::max(1, rate / 1000);
    long sent = 0;
    for (long slot = 0; sent < total; ++slot) {
        std::this_thread::sleep_until(start +
                                      std::chrono::nanoseconds(slot * perMillisecond * 1000000000LL / rate));
        for (long i = 0; i < perMillisecond && sent < total; ++i, ++sent) {
            depth.Volume = int(sent);
            depth.Turnover = double(Now());
            sender.Send(depth);
        }
    }
    // A tick still on its way after this is far past the bound anyway.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long fewest = 0;
    int64_t p50 = 0, p99 = 0;
    receivers.Finish(fewest, p50, p99);
    return Trial{fewest == total && p99 < P99Limit, fewest, total, p50, p99};
}

struct Search {
    int HighestRate = 0; // 0: not even the lowest
    int64_t P99At20000 = -1;
};

// Climbs the ladder of rates until a rate fails three times in a row (the machine
// is shared: one stall of a few milliseconds fails a trial); a fresh sender
// for each trial.
Search Climb(const char* self, const std::function<std::unique_ptr<Sender>()>& make, int clients,
             double seconds) {
    static const int ladder[] = {1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};
    Search search;
    for (int rate : ladder) {
        Trial trial{false, 0, 0, 0, 0};
        for (int attempt = 0; attempt < 3 && !trial.Passed; ++attempt) {
            std::unique_ptr<Sender> sender = make();
            trial = RunTrial(self, *sender, clients, rate, seconds);
        }
        if (rate == 20000) {
            search.P99At20000 = trial.P99;
        }
        if (!trial.Passed) {
            break;
        }
        search.HighestRate = rate;
    }
    return search;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--receive") == 0) {
        return Receive(uint16_t(std::atoi(argv[2])), std::atoi(argv[3]));
    }
    std::vector<int> clientCounts = {1, 10, 100, 300};
    // Takes the named options out of argv, leaving the positional ones.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--nats") == 0 && i + 1 < argc) {
            NatsUrl = argv[++i];
        } else if (std::strcmp(argv[i], "--clients") == 0 && i + 1 < argc) {
            clientCounts.clear();
            std::istringstream list(argv[++i]);
            for (std::string count; std::getline(list, count, ',');) {
                if (std::atoi(count.c_str()) > 0) {
                    clientCounts.push_back(std::atoi(count.c_str()));
                }
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    TradeApi::BasePath::Market().Set("/tmp/");
    const char* self = "/proc/self/exe";
    if (argc >= 5 && std::strcmp(argv[1], "--trial") == 0) {
        const bool proxy = std::strcmp(argv[2], "proxy") == 0;
        const Trial trial =
            RunTrial(self,
                     *(proxy ? std::unique_ptr<Sender>(std::make_unique<ProxySender>())
                             : std::unique_ptr<Sender>(std::make_unique<BroadcastSender>())),
                     std::atoi(argv[3]), std::atoi(argv[4]), argc > 5 ? std::atof(argv[5]) : 1.0);
        std::printf("%s: %ld of %ld ticks to the worst-served client, p50 %lld us, p99 %lld us\n",
                    proxy ? "proxy" : "base", trial.Fewest, trial.Sent,
                    static_cast<long long>(trial.P50 / 1000), static_cast<long long>(trial.P99 / 1000));
        return trial.Passed ? 0 : 1;
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds per trial]\n", argv[0]);
        return 2;
    }
    std::printf("%-8s %12s %14s %12s %14s %8s\n", "clients", "proxy max/s", "proxy p99 20k", "base max/s",
                "base p99 20k", "base/proxy");
    for (int clients : clientCounts) {
        const Search proxy = Climb(
            self, [] { return std::unique_ptr<Sender>(std::make_unique<ProxySender>()); }, clients, seconds);
        const Search base = Climb(
            self, [] { return std::unique_ptr<Sender>(std::make_unique<BroadcastSender>()); }, clients,
            seconds);
        auto p99 = [](int64_t ns) { return ns < 0 ? std::string("-") : std::to_string(ns / 1000); };
        std::printf("%-8d %12d %14s %12d %14s %8.2f\n", clients, proxy.HighestRate,
                    p99(proxy.P99At20000).c_str(), base.HighestRate, p99(base.P99At20000).c_str(),
                    proxy.HighestRate > 0 ? double(base.HighestRate) / proxy.HighestRate : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
