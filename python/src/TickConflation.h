#pragma once

#include "Callback.h"
#include "TradeApi/Tick.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Tesmora {
namespace Python {

class TickCallback;

// The ticks of one Market object waiting for the callback thread, bounded.
// Below the bound every tick is queued. At the bound, a tick whose instrument
// already has one waiting replaces the newest of those in its place in the
// queue, so a slow listener still sees every instrument, each at its latest;
// an instrument with none waiting is queued all the same, so none is starved.
// The replacing tick's LastVolume becomes the volume since the tick the
// listener last got: the sum of the set LastVolumes it stands for.
//
// Threads: Admit on the adapter's tick thread, Leave on the callback thread or
// wherever a queued callback is dropped, the counts on any thread; all under
// mutex_.
class TickConflation {
public:
    explicit TickConflation(size_t bound) : bound_(bound) {}

    // The callback to post, or null when the tick took the place of one waiting.
    std::unique_ptr<Callback> Admit(const std::shared_ptr<ListenerSlot>& slot,
                                    const std::shared_ptr<TickConflation>& self,
                                    std::unique_ptr<TradeApi::Tick> tick);

    size_t Bound() const { return bound_; }
    uint64_t Conflated();
    size_t Waiting();
    size_t WaitingPeak();

private:
    friend class TickCallback;
    // The callback's tick leaves the queue, delivered or dropped; null once it has.
    std::unique_ptr<TradeApi::Tick> Leave(TickCallback& callback);

    const size_t bound_;
    std::mutex mutex_;
    size_t waiting_ = 0;
    size_t peak_ = 0;
    uint64_t conflated_ = 0;
    // Each instrument's newest waiting tick.
    std::unordered_map<std::string, TickCallback*> newest_;
};

// One waiting tick; its record is guarded by the conflation's mutex, which
// replaces it in place while it waits.
class TickCallback final : public Callback {
public:
    TickCallback(std::shared_ptr<ListenerSlot> slot, std::shared_ptr<TickConflation> conflation,
                 std::unique_ptr<TradeApi::Tick> tick)
        : Callback(std::move(slot), "on_tick"), conflation_(std::move(conflation)), tick_(std::move(tick)) {}
    // A tick dropped unseen (no listener, at exit) leaves the queue too.
    ~TickCallback() override { conflation_->Leave(*this); }

    pybind11::object TakeArgument() override { return ToPython(conflation_->Leave(*this)); }

private:
    friend class TickConflation;
    std::shared_ptr<TickConflation> conflation_;
    std::unique_ptr<TradeApi::Tick> tick_; // null once it left
};

} // namespace Python
} // namespace Tesmora
