#include "TradeApi/CTP/QueryPacer.h"

#include <algorithm>

namespace Tesmora {
namespace TradeApi {

namespace {

bool SameFilter(const QueryParams& a, const QueryParams& b) {
    return a.InstrumentID == b.InstrumentID && a.ExchangeID == b.ExchangeID &&
           a.ExchangeInstID == b.ExchangeInstID && a.ProductID == b.ProductID;
}

} // namespace

QueryPacer::QueryPacer(QueryAllowance& allowance, Sender send, std::function<bool()> opened, Failer failed)
    : Allowance(allowance), Send(std::move(send)), Opened(std::move(opened)), Failed(std::move(failed)),
      Thread([this] { Run(); }) {}

QueryPacer::~QueryPacer() {
    {
        std::lock_guard<std::mutex> guard(Mutex);
        Stopping = true;
        Changed.notify_all();
    }
    Thread.join();
}

bool QueryPacer::Demand(Kind kind, const QueryParams& params, bool fromHost) {
    std::lock_guard<std::mutex> guard(Mutex);
    // A demand that raced the adapter's Close must not wait for the next Open.
    if (Closed) {
        return false;
    }
    if (kind == Kind::Instrument) {
        const Demanded& current = Of(kind);
        const bool underWay = current.InFlight && current.Params.InstrumentID == params.InstrumentID;
        const bool queued =
            std::any_of(InstrumentQueue.begin(), InstrumentQueue.end(), [&](const QueryParams& waiting) {
                return waiting.InstrumentID == params.InstrumentID;
            });
        if (!underWay && !queued) {
            InstrumentQueue.push_back(params);
        }
        if (underWay) {
            Of(kind).Host = Of(kind).Host || fromHost;
        } else {
            InstrumentQueueHost = InstrumentQueueHost || fromHost;
        }
    } else {
        Demanded& demand = Of(kind);
        demand.Host = demand.Host || fromHost;
        if (demand.InFlight) {
            return true; // its answer serves this asker too
        }
        if (!demand.Waiting) {
            demand.Waiting = true;
            demand.Params = params;
        } else if (!SameFilter(demand.Params, params)) {
            demand.Params = QueryParams(); // askers with other filters: ask for everything
        }
    }
    Changed.notify_all();
    return true;
}

bool QueryPacer::Busy(Kind kind) {
    std::lock_guard<std::mutex> guard(Mutex);
    const Demanded& demand = Of(kind);
    return demand.Waiting || demand.InFlight;
}

void QueryPacer::Completed(Kind kind) {
    std::lock_guard<std::mutex> guard(Mutex);
    Demanded& demand = Of(kind);
    demand.InFlight = false;
    if (!demand.Waiting) {
        demand.Host = false;
    }
    Changed.notify_all();
}

void QueryPacer::Requeue() {
    std::lock_guard<std::mutex> guard(Mutex);
    for (int index = 0; index < FTD::QueryKindCount; ++index) {
        Demanded& demand = Demands[index];
        if (!demand.InFlight) {
            continue;
        }
        demand.InFlight = false;
        if (Kind(index) == Kind::Instrument) {
            InstrumentQueue.push_front(demand.Params);
            InstrumentQueueHost = InstrumentQueueHost || demand.Host;
        } else {
            demand.Waiting = true;
        }
    }
    Changed.notify_all();
}

void QueryPacer::Wake() {
    std::lock_guard<std::mutex> guard(Mutex);
    Changed.notify_all();
}

std::vector<QueryPacer::Dropped> QueryPacer::DropAll() {
    std::vector<Dropped> dropped;
    std::lock_guard<std::mutex> guard(Mutex);
    for (int index = 0; index < FTD::QueryKindCount; ++index) {
        Demanded& demand = Demands[index];
        const bool queued = Kind(index) == Kind::Instrument && !InstrumentQueue.empty();
        if (demand.Waiting || demand.InFlight || queued) {
            dropped.push_back(Dropped{Kind(index), demand.Host || (queued && InstrumentQueueHost)});
        }
        demand = Demanded();
    }
    InstrumentQueue.clear();
    InstrumentQueueHost = false;
    Closed = true;
    return dropped;
}

void QueryPacer::Reopen() {
    std::lock_guard<std::mutex> guard(Mutex);
    Closed = false;
}

bool QueryPacer::PickLocked(Kind& kind, QueryParams& params) {
    for (int step = 1; step <= FTD::QueryKindCount; ++step) {
        const int index = (LastKind + step) % FTD::QueryKindCount;
        Demanded& demand = Demands[index];
        if (demand.InFlight) {
            continue;
        }
        if (Kind(index) == Kind::Instrument) {
            if (InstrumentQueue.empty()) {
                continue;
            }
            params = InstrumentQueue.front();
        } else if (demand.Waiting) {
            params = demand.Params;
        } else {
            continue;
        }
        kind = Kind(index);
        return true;
    }
    return false;
}

void QueryPacer::Run() {
    std::unique_lock<std::mutex> lock(Mutex);
    while (!Stopping) {
        Kind kind;
        QueryParams params;
        if (!PickLocked(kind, params)) {
            Changed.wait(lock);
            continue;
        }
        if (!Opened()) {
            // Nothing goes out while the front is away; look again now and then.
            Changed.wait_for(lock, std::chrono::milliseconds(200));
            continue;
        }
        std::chrono::steady_clock::time_point next;
        if (!Allowance.TryTakeTurn(next)) {
            Changed.wait_until(lock, next);
            continue;
        }
        // Marked under way before the send: its answer may come before Send returns.
        Demanded& demand = Of(kind);
        const bool host = kind == Kind::Instrument ? InstrumentQueueHost : demand.Host;
        if (kind == Kind::Instrument) {
            InstrumentQueue.pop_front();
            InstrumentQueueHost = InstrumentQueueHost && !InstrumentQueue.empty();
            demand.Params = params;
            demand.Host = host;
        }
        demand.Waiting = false;
        demand.InFlight = true;
        LastKind = int(kind);
        lock.unlock();
        int result = 0;
        bool threw = false;
        try {
            result = Send(kind, params);
        } catch (...) {
            threw = true;
        }
        if (threw) {
            // The demand ends with an error answer; the thread goes on.
            if (Failed) {
                try {
                    Failed(kind, host);
                } catch (...) {
                }
            }
            lock.lock();
            demand.InFlight = false;
            continue;
        }
        lock.lock();
        if (result == 0 || !demand.InFlight) {
            continue;
        }
        // Refused: asked again at the next turn.
        demand.InFlight = false;
        if (kind == Kind::Instrument) {
            InstrumentQueue.push_front(params);
            InstrumentQueueHost = InstrumentQueueHost || host;
        } else {
            demand.Waiting = true;
        }
    }
}

} // namespace TradeApi
} // namespace Tesmora
