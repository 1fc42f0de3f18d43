#pragma once

#include "FTD/IProxiedTrade.h"
#include "TradeApi/CTP/QueryAllowance.h"
#include "TradeApi/QueryParams.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Tesmora {
namespace TradeApi {

// What the pacer holds at most, and how long a query may wait for its answer.
struct QueryPacerLimits {
    size_t PerAsker = 64;  // demands one downstream session may have waiting
    size_t Overall = 4096; // demands waiting in all
    std::chrono::milliseconds Deadline{10000};
};

// Queries asked as demands by kind and filter, and sent on a thread of their
// own at the pace of the front's allowance. A demand whose kind and filter
// already wait or are under way is not asked again: that answer serves every
// asker. Of each kind one query is under way at a time (a flight), with a
// deadline; the steps that follow it in a chain (the exercise orders after
// the orders, the rates after the instruments) run on the pacer's thread too,
// so that the callback thread never waits for a turn. A query the API refuses
// is asked again at the next turn; one lost with the connection is asked
// again once the adapter is open.
//
// Threads: Demand and Forget on the proxy's threads, SendNow on the host's,
// Complete, FollowUp and Requeue on the CTP callback thread, DropAll on the
// thread closing the adapter; sends, follow-up steps and the deadline's
// failures run on the pacer's own thread, which the destructor joins. No lock
// is held while a send, a step or a failure runs.
class QueryPacer {
public:
    using Kind = FTD::QueryKind;
    // Who asked: the host, or a downstream session by a number of its own.
    using Asker = uint64_t;
    static constexpr Asker HostAsker = 0;
    // Sends the query now; the API's result (0 when it went out).
    using Sender = std::function<int(Kind, const QueryParams&)>;

    // A demand that ended without its answer, or was answered: its kind,
    // filter, and whether the host was among the askers.
    struct Ended {
        Kind QueryKind = Kind::Order;
        QueryParams Filter;
        bool Host = false;
        std::vector<Asker> Askers;
        bool Asked(Asker asker) const;
    };
    enum class Failure { SendThrew, DeadlinePassed };
    // Told on the pacer's thread, with no lock held, of a demand that the
    // pacer ended: its askers are to get an error answer. The kind stays
    // under way until this returns, so that nothing of it goes out while its
    // gathered rows are cleared.
    using Failer = std::function<void(const Ended&, Failure)>;

    using Limits = QueryPacerLimits;

    // `opened` tells whether queries can go out now.
    QueryPacer(QueryAllowance& allowance, Sender send, std::function<bool()> opened, Failer failed = nullptr,
               Limits limits = Limits());
    ~QueryPacer();
    QueryPacer(const QueryPacer&) = delete;
    // Ends the pacer's thread and waits for it; what is queued stays unsent.
    // For an owner that must outlive the thread's last call into it. Not on
    // the pacer's thread; the destructor calls it.
    void StopThread();
    QueryPacer& operator=(const QueryPacer&) = delete;

    enum class Verdict { Accepted, Closed, Full };
    // Closed once DropAll closed the pacer and until Reopen; Full past the limits.
    Verdict Demand(Kind kind, const QueryParams& params, Asker asker);
    // The host's query sent at once, outside the pace, as a flight of its
    // own: Busy, nothing sent, while one of the kind is under way or (but for
    // instruments) waits, since the answers of the two would mix.
    static constexpr int Busy = -100;
    static constexpr int Closed = -101;
    int SendNow(Kind kind, const QueryParams& params);

    enum class Completion {
        Answered,  // the flight ended: `ended` names what it answered
        Abandoned, // its deadline passed: its askers had their error already
        Unasked,   // nothing of the kind was under way
    };
    // The kind's answer is about to be delivered, or it failed: the kind is
    // free again before anyone is answered, so that a demand made meanwhile
    // is queued, not folded into an answer already given.
    Completion Complete(Kind kind, Ended& ended);
    // The next step of the kind's chain: run on the pacer's thread once
    // `pause` passed and, when it takes a turn, the allowance grants one. The
    // step returns false when the API refused it for the allowance: it runs
    // again at the next turn. Dropped when the flight ends first.
    void FollowUp(Kind kind, std::chrono::milliseconds pause, bool takesTurn, std::function<bool()> step);
    // The filter of the kind's flight, when one is under way.
    bool FlightFilter(Kind kind, QueryParams& filter);
    // The asker is gone: its waiting demands that nobody else shares end.
    void Forget(Asker asker);
    // The connection dropped: what was under way is asked again.
    void Requeue();
    // Something changed that may let a waiting demand go (the adapter opened).
    void Wake();
    // The adapter closed: every demand ends, and new ones are refused until
    // Reopen; the demands that were waiting or under way.
    std::vector<Ended> DropAll();
    // The adapter opens again: demands are taken again.
    void Reopen();
    void SetDeadline(std::chrono::milliseconds deadline);

    // What the pacer holds: waiting demands, and askers known by number.
    size_t WaitingCount();
    size_t AskerCount();

private:
    struct Demanded {
        QueryParams Filter;
        std::string Key;
        std::vector<Asker> Askers;
    };
    struct Flight {
        bool Active = false;
        bool Abandoned = false; // ended by the pacer; cleared by the next flight
        uint64_t Serial = 0;    // tells a flight from the next of its kind
        Demanded Demand;
        std::chrono::steady_clock::time_point Deadline;
        std::function<bool()> Step;
        std::chrono::steady_clock::time_point StepAt;
        bool StepTakesTurn = false;
    };
    struct KindQueue {
        std::list<Demanded> Waiting;
        std::unordered_map<std::string, std::list<Demanded>::iterator> ByKey;
        Flight Current;
    };
    enum class Work { None, Send, Step, Expire };

    void Run();
    // What the pacer's thread does next, and when to look again if nothing.
    Work PickLocked(Kind& kind, std::chrono::steady_clock::time_point& wakeAt);
    void StartFlightLocked(Kind kind, Demanded demand);
    void EnqueueLocked(Kind kind, Demanded demand, bool front);
    void AddAskerLocked(Demanded& demand, Asker asker);
    void CountLocked(const Demanded& demand, int delta);
    static bool HasHost(const Demanded& demand);
    static Ended EndedOf(Kind kind, const Demanded& demand);
    KindQueue& Of(Kind kind) { return Queues[int(kind)]; }

    QueryAllowance& Allowance; // the adapter's; outlives this
    const Sender Send;
    const std::function<bool()> Opened;
    const Failer Failed;

    std::mutex Mutex;
    std::condition_variable Changed;
    // Guarded by Mutex.
    Limits Bounds;
    KindQueue Queues[FTD::QueryKindCount];
    std::unordered_map<Asker, size_t> WaitingPerAsker; // downstream askers only
    size_t WaitingTotal = 0;
    uint64_t Serials = 0;
    int LastKind = FTD::QueryKindCount - 1;
    bool Stopping = false;
    bool IsClosed = false;
    std::thread Thread; // last: started when everything above is ready
};

} // namespace TradeApi
} // namespace Tesmora
