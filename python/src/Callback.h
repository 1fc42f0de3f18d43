#pragma once

#include "Requests.h"

#include <pybind11/pybind11.h>

#include <memory>
#include <vector>

namespace Tesmora {
namespace Python {

// Where an adapter's callbacks go: the Python listener of one adapter object.
// Shared by the adapter object and the callbacks queued for it, so a callback
// that outlives its adapter object finds the listener gone instead of freed.
struct ListenerSlot {
    // Read and written only with the interpreter lock held. Emptied by the
    // adapter object before it lets go of the slot, so the slot's own
    // destructor, which may run on any thread, never touches Python.
    pybind11::object Listener;
    Requests Pending; // the same
};

// One listener call, copied on the thread of the adapter's callback and run
// later on the module's callback thread.
class Callback {
public:
    Callback(std::shared_ptr<ListenerSlot> slot, const char* method)
        : slot_(std::move(slot)), method_(method) {}
    virtual ~Callback() = default;
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

    const std::shared_ptr<ListenerSlot>& Slot() const { return slot_; }
    const char* Method() const { return method_; }
    // The request being made when the adapter reported it; 0: none.
    uint64_t Tag() const { return tag_; }
    void SetTag(uint64_t tag) { tag_ = tag; }
    // With the interpreter lock held: the record as a Python object, once.
    virtual pybind11::object TakeArgument() = 0;

private:
    std::shared_ptr<ListenerSlot> slot_;
    const char* method_;
    uint64_t tag_ = 0;
};

// The record is copied once, onto the heap, and Python takes that copy over
// as it is: a tick is a kilobyte. A list is made of its records.
template <typename Record> pybind11::object ToPython(std::unique_ptr<Record> record) {
    return pybind11::cast(std::move(record));
}
template <typename Record> pybind11::object ToPython(std::unique_ptr<std::vector<Record>> records) {
    return pybind11::cast(std::move(*records));
}

template <typename Record> class RecordCallback final : public Callback {
public:
    RecordCallback(std::shared_ptr<ListenerSlot> slot, const char* method, std::unique_ptr<Record> record)
        : Callback(std::move(slot), method), record_(std::move(record)) {}

    pybind11::object TakeArgument() override { return ToPython(std::move(record_)); }

private:
    std::unique_ptr<Record> record_;
};

} // namespace Python
} // namespace Tesmora
