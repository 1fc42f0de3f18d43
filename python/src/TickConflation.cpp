/*
 * Decides, for each incoming tick, whether it becomes a new queued callback or is folded into the
 * newest callback still waiting for its instrument, and takes ticks back out when callbacks are
 * delivered or destroyed. Admit and Leave share newest_, waiting_, peak_ and conflated_ under one
 * mutex. Admit points an instrument's entry at the callback it creates, and Leave erases that
 * entry only when the leaving callback is the one it names, so an entry tracks its instrument's
 * newest queued callback.
 */
#include "TickConflation.h"

#include "TradeApi/UnsetValues.h"

#include <algorithm>

namespace Tesmora {
namespace Python {

using TradeApi::UnsetInt64;

std::unique_ptr<Callback> TickConflation::Admit(const std::shared_ptr<ListenerSlot>& slot,
                                                const std::shared_ptr<TickConflation>& self,
                                                std::unique_ptr<TradeApi::Tick> tick) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto newest = newest_.find(tick->InstrumentID);
    // Conflation needs both conditions: the queue is at or past the bound, and a callback for this
    // instrument is still waiting; a null entry counts as none.
    if (waiting_ >= bound_ && newest != newest_.end() && newest->second != nullptr) {
        std::unique_ptr<TradeApi::Tick>& waiting = newest->second->tick_;
        const int64_t replaced = waiting->LastVolume;
        if (replaced != UnsetInt64) {
            // For example, a waiting LastVolume of 5 and a new one of 3 give 8. An unset new
            // volume takes the waiting 5, and an unset waiting volume leaves the new tick's own.
            tick->LastVolume = tick->LastVolume == UnsetInt64 ? replaced : tick->LastVolume + replaced;
        }
        // The tick inside the already-posted callback is swapped, so it keeps its queue position.
        // waiting_ is unchanged and no callback is returned.
        waiting = std::move(tick);
        ++conflated_;
        return nullptr;
    }
    // The entry first: a callback made and then dropped would leave the
    // queue (its destructor) under this very lock. An entry a failed
    // allocation leaves null names nothing.
    TickCallback*& entry = newest_[tick->InstrumentID];
    auto callback = std::make_unique<TickCallback>(slot, self, std::move(tick));
    entry = callback.get();
    // peak_ keeps the highest waiting_ ever reached.
    peak_ = std::max(peak_, ++waiting_);
    return callback;
}

std::unique_ptr<TradeApi::Tick> TickConflation::Leave(TickCallback& callback) {
    std::lock_guard<std::mutex> guard(mutex_);
    // A null tick means this callback has already left, for instance delivered through
    // TakeArgument before its destructor calls Leave again. Returning here keeps waiting_ from
    // being decremented twice.
    if (callback.tick_ == nullptr) {
        return nullptr;
    }
    const auto newest = newest_.find(callback.tick_->InstrumentID);
    // An older callback of the same instrument may still be queued below the bound; its leaving
    // must not unlink the newer one the entry names.
    if (newest != newest_.end() && newest->second == &callback) {
        newest_.erase(newest);
    }
    --waiting_;
    return std::move(callback.tick_);
}

uint64_t TickConflation::Conflated() {
    std::lock_guard<std::mutex> guard(mutex_);
    return conflated_;
}

size_t TickConflation::Waiting() {
    std::lock_guard<std::mutex> guard(mutex_);
    return waiting_;
}

size_t TickConflation::WaitingPeak() {
    std::lock_guard<std::mutex> guard(mutex_);
    return peak_;
}

} // namespace Python
} // namespace Tesmora
