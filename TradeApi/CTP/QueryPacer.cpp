/*
 * Queues query demands per kind and sends them from a thread of its own. Each kind has a list of
 * waiting demands, indexed by filter key so that repeats merge, and one flight that holds the
 * demand under way. Callers add work under the mutex and notify Changed; Run picks expired flights
 * first, then due chain steps, then new sends in round robin, taking a turn from the shared
 * QueryAllowance before anything goes out. Every call into Send, a step or Failed is made with the
 * lock released. A flight's serial number lets the code that re-locks tell whether the same flight
 * is still the one under way.
 */
#include "TradeApi/CTP/QueryPacer.h"

#include <algorithm>

namespace Tesmora {
namespace TradeApi {

namespace {

using Clock = std::chrono::steady_clock;

// The 0x1f separator keeps fields from running together: instrument "ab" with exchange "c" gives a
// different key from "a" with "bc", unless a field itself holds 0x1f.
std::string KeyOf(const QueryParams& filter) {
    return filter.InstrumentID + '\x1f' + filter.ExchangeID + '\x1f' + filter.ProductID;
}

} // namespace

// Run starts in the initializer, once every other member is built, so it may already be running
// before the constructor returns.
QueryPacer::QueryPacer(QueryAllowance& allowance, Sender send, std::function<bool()> opened, Failer failed,
                       Limits limits)
    : Allowance(allowance), Send(std::move(send)), Opened(std::move(opened)), Failed(std::move(failed)),
      Bounds(limits), Thread([this] { Run(); }) {}

QueryPacer::~QueryPacer() {
    StopThread();
}

void QueryPacer::StopThread() {
    {
        std::lock_guard<std::mutex> guard(Mutex);
        // Stopping is set under the lock and Changed is notified, so a Run that is waiting wakes
        // and sees it. The join happens outside the lock, since Run needs the lock to leave its
        // loop.
        Stopping = true;
        Changed.notify_all();
    }
    // Joining only a joinable thread lets the destructor call StopThread again after an owner
    // already did.
    if (Thread.joinable()) {
        Thread.join();
    }
}

bool QueryPacer::HasHost(const Demanded& demand) {
    return std::find(demand.Askers.begin(), demand.Askers.end(), HostAsker) != demand.Askers.end();
}

bool QueryPacer::Ended::Asked(Asker asker) const {
    return std::find(Askers.begin(), Askers.end(), asker) != Askers.end();
}

QueryPacer::Ended QueryPacer::EndedOf(Kind kind, const Demanded& demand) {
    return Ended{kind, demand.Filter, HasHost(demand), demand.Askers};
}

// The host is never counted. An entry that drops to zero is erased, so AskerCount reports only
// askers that have demands waiting. A delta of -1 wraps through size_t and takes one away.
void QueryPacer::CountLocked(const Demanded& demand, int delta) {
    for (Asker asker : demand.Askers) {
        if (asker == HostAsker) {
            continue;
        }
        size_t& count = WaitingPerAsker[asker];
        count += delta;
        if (count == 0) {
            WaitingPerAsker.erase(asker);
        }
    }
}

void QueryPacer::AddAskerLocked(Demanded& demand, Asker asker) {
    if (std::find(demand.Askers.begin(), demand.Askers.end(), asker) == demand.Askers.end()) {
        demand.Askers.push_back(asker);
    }
}

// ByKey keeps list iterators, which std::list leaves valid while other elements are inserted or
// erased. `front` puts a requeued demand ahead of newer ones.
void QueryPacer::EnqueueLocked(Kind kind, Demanded demand, bool front) {
    KindQueue& queue = Of(kind);
    const auto same = queue.ByKey.find(demand.Key);
    if (same != queue.ByKey.end()) {
        // Asked again while it was away: one demand, every asker.
        for (Asker asker : demand.Askers) {
            const bool known = std::find(same->second->Askers.begin(), same->second->Askers.end(), asker) !=
                               same->second->Askers.end();
            if (!known) {
                same->second->Askers.push_back(asker);
                if (asker != HostAsker) {
                    ++WaitingPerAsker[asker];
                }
            }
        }
        return;
    }
    CountLocked(demand, +1);
    ++WaitingTotal;
    const std::string key = demand.Key;
    const auto at = front ? queue.Waiting.insert(queue.Waiting.begin(), std::move(demand))
                          : queue.Waiting.insert(queue.Waiting.end(), std::move(demand));
    queue.ByKey.emplace(key, at);
}

void QueryPacer::StartFlightLocked(Kind kind, Demanded demand) {
    Flight& flight = Of(kind).Current;
    // Resetting the whole flight clears the last flight's Abandoned flag and any step it left. The
    // new serial marks it apart from that flight.
    flight = Flight();
    flight.Active = true;
    flight.Serial = ++Serials;
    flight.Demand = std::move(demand);
    flight.Deadline = Clock::now() + Bounds.Deadline;
}

QueryPacer::Verdict QueryPacer::Demand(Kind kind, const QueryParams& params, Asker asker) {
    std::lock_guard<std::mutex> guard(Mutex);
    // A demand that raced the adapter's Close must not wait for the next Open.
    if (IsClosed) {
        return Verdict::Closed;
    }
    Demanded demand;
    demand.Filter = FTD::QueryFilterOf(kind, params);
    demand.Key = KeyOf(demand.Filter);
    KindQueue& queue = Of(kind);
    Flight& flight = queue.Current;
    // An abandoned flight with the same key does not take the new asker, because its askers get an
    // error. The demand is queued instead.
    if (flight.Active && !flight.Abandoned && flight.Demand.Key == demand.Key) {
        AddAskerLocked(flight.Demand, asker); // its answer serves this asker too
        return Verdict::Accepted;
    }
    const auto same = queue.ByKey.find(demand.Key);
    const bool joins = same != queue.ByKey.end();
    // An asker that already waits on this key is accepted without being counted again.
    if (joins && std::find(same->second->Askers.begin(), same->second->Askers.end(), asker) !=
                     same->second->Askers.end()) {
        return Verdict::Accepted;
    }
    const auto mine = WaitingPerAsker.find(asker);
    // The per-asker limit holds even for a demand that would join an existing one. The overall
    // limit does not, because joining adds no entry. Example: with 4096 waiting, a new key is
    // Full, but an asker joining a waiting key is Accepted.
    if (asker != HostAsker && mine != WaitingPerAsker.end() && mine->second >= Bounds.PerAsker) {
        return Verdict::Full;
    }
    if (!joins && WaitingTotal >= Bounds.Overall) {
        return Verdict::Full;
    }
    demand.Askers.push_back(asker);
    EnqueueLocked(kind, std::move(demand), false);
    Changed.notify_all();
    return Verdict::Accepted;
}

int QueryPacer::SendNow(Kind kind, const QueryParams& params) {
    uint64_t serial;
    Demanded demand;
    demand.Filter = FTD::QueryFilterOf(kind, params);
    demand.Key = KeyOf(demand.Filter);
    demand.Askers.push_back(HostAsker);
    const QueryParams filter = demand.Filter;
    {
        std::lock_guard<std::mutex> guard(Mutex);
        if (IsClosed) {
            return Closed;
        }
        const KindQueue& queue = Of(kind);
        // For most kinds a waiting demand makes the host's query Busy, but for instruments only a
        // flight under way does.
        if (queue.Current.Active || (kind != Kind::Instrument && !queue.Waiting.empty())) {
            return Busy;
        }
        // The flight starts before the send, like the paced path, so an answer that arrives while
        // Send runs finds it.
        StartFlightLocked(kind, std::move(demand));
        serial = Of(kind).Current.Serial;
        Changed.notify_all(); // its deadline
    }
    // A send that did not go frees the kind again.
    const auto notSent = [&] {
        std::lock_guard<std::mutex> guard(Mutex);
        Flight& flight = Of(kind).Current;
        // The serial test stops a failed send from freeing a flight that already completed and was
        // replaced by another.
        if (flight.Active && flight.Serial == serial) {
            flight.Active = false;
            Changed.notify_all();
        }
    };
    int result;
    try {
        // The send uses no turn of its own. RecordSend only moves the pacer's next turn, and the
        // host's demand is not requeued on refusal; the caller gets the API's result.
        Allowance.RecordSend();
        result = Send(kind, filter);
    } catch (...) {
        notSent();
        throw;
    }
    if (result != 0) {
        notSent();
    }
    return result;
}

QueryPacer::Completion QueryPacer::Complete(Kind kind, Ended& ended) {
    std::lock_guard<std::mutex> guard(Mutex);
    Flight& flight = Of(kind).Current;
    // Abandoned is tested first. After a deadline the flight may already be inactive, and a late
    // answer must not be delivered a second time to askers who got the error.
    if (flight.Abandoned) {
        return Completion::Abandoned;
    }
    if (!flight.Active) {
        return Completion::Unasked;
    }
    ended = EndedOf(kind, flight.Demand);
    flight.Active = false;
    // Clearing the step drops any pending follow-up, so a chain ends with its answer.
    flight.Step = nullptr;
    Changed.notify_all();
    return Completion::Answered;
}

void QueryPacer::FollowUp(Kind kind, std::chrono::milliseconds pause, bool takesTurn,
                          std::function<bool()> step) {
    std::lock_guard<std::mutex> guard(Mutex);
    Flight& flight = Of(kind).Current;
    if (!flight.Active || flight.Abandoned) {
        return;
    }
    // A newer step replaces one that was pending. The pause is counted from now.
    flight.Step = std::move(step);
    flight.StepAt = Clock::now() + pause;
    flight.StepTakesTurn = takesTurn;
    Changed.notify_all();
}

bool QueryPacer::FlightFilter(Kind kind, QueryParams& filter) {
    std::lock_guard<std::mutex> guard(Mutex);
    const Flight& flight = Of(kind).Current;
    if (!flight.Active || flight.Abandoned) {
        return false;
    }
    filter = flight.Demand.Filter;
    return true;
}

void QueryPacer::Forget(Asker asker) {
    std::lock_guard<std::mutex> guard(Mutex);
    for (KindQueue& queue : Queues) {
        // The flight keeps running when its askers are removed; only waiting demands are dropped.
        auto& flightAskers = queue.Current.Demand.Askers;
        flightAskers.erase(std::remove(flightAskers.begin(), flightAskers.end(), asker), flightAskers.end());
        for (auto demand = queue.Waiting.begin(); demand != queue.Waiting.end();) {
            auto& askers = demand->Askers;
            askers.erase(std::remove(askers.begin(), askers.end(), asker), askers.end());
            if (!askers.empty()) {
                ++demand;
                continue;
            }
            // Nobody is left to answer.
            queue.ByKey.erase(demand->Key);
            demand = queue.Waiting.erase(demand);
            --WaitingTotal;
        }
    }
    WaitingPerAsker.erase(asker);
}

void QueryPacer::Requeue() {
    std::lock_guard<std::mutex> guard(Mutex);
    for (int index = 0; index < FTD::QueryKindCount; ++index) {
        Flight& flight = Queues[index].Current;
        // Abandoned flights are left to the failure path already under way. Their askers are told,
        // not asked again.
        if (!flight.Active || flight.Abandoned) {
            continue;
        }
        flight.Active = false;
        flight.Step = nullptr;
        EnqueueLocked(Kind(index), std::move(flight.Demand), true);
        // The moved-from demand is reset so the idle flight holds no stale key or askers.
        flight.Demand = Demanded();
    }
    Changed.notify_all();
}

void QueryPacer::Wake() {
    std::lock_guard<std::mutex> guard(Mutex);
    Changed.notify_all();
}

std::vector<QueryPacer::Ended> QueryPacer::DropAll() {
    std::vector<Ended> dropped;
    std::lock_guard<std::mutex> guard(Mutex);
    for (int index = 0; index < FTD::QueryKindCount; ++index) {
        KindQueue& queue = Queues[index];
        // Abandoned flights are skipped because Failed reports them. The others are ended here
        // without Failed being called, and the caller answers them from the returned list.
        if (queue.Current.Active && !queue.Current.Abandoned) {
            dropped.push_back(EndedOf(Kind(index), queue.Current.Demand));
            queue.Current.Active = false;
            queue.Current.Step = nullptr;
        }
        for (const Demanded& demand : queue.Waiting) {
            dropped.push_back(EndedOf(Kind(index), demand));
        }
        queue.Waiting.clear();
        queue.ByKey.clear();
    }
    WaitingPerAsker.clear();
    WaitingTotal = 0;
    // From here Demand and SendNow return Closed until Reopen.
    IsClosed = true;
    Changed.notify_all();
    return dropped;
}

void QueryPacer::Reopen() {
    std::lock_guard<std::mutex> guard(Mutex);
    IsClosed = false;
}

void QueryPacer::SetDeadline(std::chrono::milliseconds deadline) {
    std::lock_guard<std::mutex> guard(Mutex);
    Bounds.Deadline = deadline;
}

size_t QueryPacer::WaitingCount() {
    std::lock_guard<std::mutex> guard(Mutex);
    return WaitingTotal;
}

size_t QueryPacer::AskerCount() {
    std::lock_guard<std::mutex> guard(Mutex);
    return WaitingPerAsker.size();
}

// Deadlines and due steps lower wakeAt, which lets Run sleep until the nearest one. A send choice
// never sets it.
QueryPacer::Work QueryPacer::PickLocked(Kind& kind, Clock::time_point& wakeAt) {
    const Clock::time_point now = Clock::now();
    // A passed deadline first, then a chain's due step, then a new query in turn.
    for (int index = 0; index < FTD::QueryKindCount; ++index) {
        const Flight& flight = Queues[index].Current;
        if (!flight.Active || flight.Abandoned) {
            continue;
        }
        if (now >= flight.Deadline) {
            kind = Kind(index);
            return Work::Expire;
        }
        wakeAt = std::min(wakeAt, flight.Deadline);
    }
    for (int index = 0; index < FTD::QueryKindCount; ++index) {
        const Flight& flight = Queues[index].Current;
        if (!flight.Active || flight.Abandoned || !flight.Step) {
            continue;
        }
        if (now >= flight.StepAt) {
            kind = Kind(index);
            return Work::Step;
        }
        wakeAt = std::min(wakeAt, flight.StepAt);
    }
    for (int step = 1; step <= FTD::QueryKindCount; ++step) {
        // Round robin starts after the kind last sent. With three kinds and LastKind at 2, the
        // order checked is 0, 1, 2, which is also the first order because LastKind starts at the
        // last index.
        const int index = (LastKind + step) % FTD::QueryKindCount;
        // A kind with any flight, even an abandoned one still reporting, sends nothing new.
        if (!Queues[index].Current.Active && !Queues[index].Waiting.empty()) {
            kind = Kind(index);
            return Work::Send;
        }
    }
    return Work::None;
}

void QueryPacer::Run() {
    std::unique_lock<std::mutex> lock(Mutex);
    while (!Stopping) {
        Kind kind = Kind::Order;
        Clock::time_point wakeAt = Clock::time_point::max();
        const Work work = PickLocked(kind, wakeAt);
        if (work == Work::None) {
            if (wakeAt == Clock::time_point::max()) {
                Changed.wait(lock);
            } else {
                Changed.wait_until(lock, wakeAt);
            }
            continue;
        }
        Flight& flight = Of(kind).Current;
        // The kind stays under way, answering nothing, until its askers are
        // told: nothing of it goes out while its rows are cleared.
        const auto endFlight = [&](Failure failure) {
            // Abandoned is set before unlocking, so while Failed runs, Complete, FollowUp,
            // FlightFilter, Requeue and DropAll leave this flight alone.
            flight.Abandoned = true;
            flight.Step = nullptr;
            const uint64_t serial = flight.Serial;
            const Ended ended = EndedOf(kind, flight.Demand);
            lock.unlock();
            if (Failed) {
                try {
                    // An exception from Failed is swallowed so the pacer's thread keeps running.
                    Failed(ended, failure);
                } catch (...) {
                }
            }
            lock.lock();
            // Active is cleared only when no newer flight of the kind took this one's serial.
            if (flight.Serial == serial) {
                flight.Active = false;
            }
            Changed.notify_all();
        };
        if (work == Work::Expire) {
            endFlight(Failure::DeadlinePassed);
            continue;
        }
        // Opened is called with the lock held. Wake shortens the 200 ms pause.
        if (!Opened()) {
            // Nothing goes out while the front is away; look again now and then.
            Changed.wait_for(lock, std::chrono::milliseconds(200));
            continue;
        }
        const bool takesTurn = work == Work::Send || flight.StepTakesTurn;
        Clock::time_point next;
        if (takesTurn && !Allowance.TryTakeTurn(next)) {
            // Waking at the earlier of the turn and wakeAt keeps a deadline or step that falls due
            // before the turn from being missed.
            Changed.wait_until(lock, std::min(next, wakeAt));
            continue;
        }
        if (work == Work::Step) {
            std::function<bool()> step = std::move(flight.Step);
            flight.Step = nullptr;
            // Each step gets a fresh deadline, so a long chain is timed per step and not as a
            // whole.
            flight.Deadline = Clock::now() + Bounds.Deadline;
            const uint64_t serial = flight.Serial;
            lock.unlock();
            bool done = true;
            bool threw = false;
            try {
                done = step();
            } catch (...) {
                threw = true;
            }
            lock.lock();
            // The flight may have completed, been requeued or been dropped while the step ran. In
            // that case the step's outcome is ignored.
            const bool same = flight.Active && !flight.Abandoned && flight.Serial == serial;
            if (same && threw) {
                endFlight(Failure::SendThrew);
            } else if (same && !done && !flight.Step) {
                // Refused for the allowance: again at the next turn.
                flight.Step = std::move(step);
                flight.StepAt = Clock::now();
            }
            continue;
        }
        KindQueue& queue = Of(kind);
        Demanded demand = std::move(queue.Waiting.front());
        queue.ByKey.erase(demand.Key);
        queue.Waiting.pop_front();
        --WaitingTotal;
        CountLocked(demand, -1);
        const QueryParams filter = demand.Filter;
        // Under way before the send: its answer may come before Send returns.
        StartFlightLocked(kind, std::move(demand));
        const uint64_t serial = flight.Serial;
        // LastKind is updated before the send, so the next round-robin search starts after this
        // kind.
        LastKind = int(kind);
        lock.unlock();
        int result = 0;
        bool threw = false;
        try {
            result = Send(kind, filter);
        } catch (...) {
            threw = true;
        }
        lock.lock();
        if (!flight.Active || flight.Abandoned || flight.Serial != serial) {
            continue;
        }
        if (threw) {
            endFlight(Failure::SendThrew);
        } else if (result != 0) {
            // Refused: asked again at the next turn.
            flight.Active = false;
            // The refused demand goes to the front of its queue. The turn it used is spent, so it
            // goes out again at the next one.
            EnqueueLocked(kind, std::move(flight.Demand), true);
            flight.Demand = Demanded();
        }
    }
}

} // namespace TradeApi
} // namespace Tesmora
