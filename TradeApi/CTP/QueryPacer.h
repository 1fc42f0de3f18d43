#pragma once

#include "FTD/IProxiedTrade.h"
#include "TradeApi/CTP/QueryAllowance.h"
#include "TradeApi/QueryParams.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Tesmora {
namespace TradeApi {

// Queries asked as demands by kind and sent on a thread of their own at the
// pace of the front's allowance. A demand of a kind that already waits or is
// under way is not asked again: its answer serves every asker. Instrument
// demands are kept apart by instrument ID. A query the API refuses is asked
// again at the next turn, never dropped; one lost with the connection is
// asked again once the adapter is open.
//
// Threads: Demand on the host's and the proxy's threads, Completed and
// Requeue on the CTP callback thread, DropAll on the thread closing the
// adapter; sends run on the pacer's own thread, which the destructor joins.
// No lock is held while Send runs.
class QueryPacer {
public:
    using Kind = FTD::QueryKind;
    // Sends the query now; the API's result (0 when it went out).
    using Sender = std::function<int(Kind, const QueryParams&)>;

    // A demand whose send threw (out of memory, say) ended there: its askers
    // are to be answered with an error; host tells whether the host was one.
    using Failer = std::function<void(Kind, bool host)>;

    // `opened` tells whether queries can go out now; `failed`, on the pacer's
    // thread with no lock held, is told of a send that threw.
    QueryPacer(QueryAllowance& allowance, Sender send, std::function<bool()> opened, Failer failed = nullptr);
    ~QueryPacer();
    QueryPacer(const QueryPacer&) = delete;
    QueryPacer& operator=(const QueryPacer&) = delete;

    // fromHost marks the host among the askers, for Close to report. False,
    // and nothing kept, once DropAll closed the pacer and until Reopen.
    bool Demand(Kind kind, const QueryParams& params, bool fromHost);
    // Whether a demand of the kind waits or is under way: a query the host
    // sends itself must not go beside it. Not for instruments, which their
    // own guard keeps apart.
    bool Busy(Kind kind);
    // The answer of the kind was delivered, or failed: the kind is free.
    void Completed(Kind kind);
    // The connection dropped: what was under way is asked again.
    void Requeue();
    // Something changed that may let a waiting demand go (the adapter opened).
    void Wake();

    struct Dropped {
        Kind QueryKind;
        bool Host;
    };
    // The adapter closed: every demand ends, and new ones are refused until
    // Reopen; the kinds that had one.
    std::vector<Dropped> DropAll();
    // The adapter opens again: demands are taken again.
    void Reopen();

private:
    struct Demanded {
        bool Waiting = false;
        bool InFlight = false;
        bool Host = false;
        QueryParams Params;
    };
    void Run();
    // The next demand that may go, fairly in turn; false when none.
    bool PickLocked(Kind& kind, QueryParams& params);
    Demanded& Of(Kind kind) { return Demands[int(kind)]; }

    QueryAllowance& Allowance; // the adapter's; outlives this
    const Sender Send;
    const std::function<bool()> Opened;
    const Failer Failed;

    std::mutex Mutex;
    std::condition_variable Changed;
    // Guarded by Mutex. Instrument demands wait in InstrumentQueue by ID; the
    // instrument entry of Demands tracks only the one under way.
    Demanded Demands[FTD::QueryKindCount];
    std::deque<QueryParams> InstrumentQueue;
    bool InstrumentQueueHost = false;
    int LastKind = FTD::QueryKindCount - 1;
    bool Stopping = false;
    bool Closed = false;
    std::thread Thread; // last: started when everything above is ready
};

} // namespace TradeApi
} // namespace Tesmora
