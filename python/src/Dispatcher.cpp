#include "Dispatcher.h"

#include <new>
#include <utility>

namespace py = pybind11;

namespace Tesmora {
namespace Python {

Dispatcher& Dispatcher::Instance() {
    // Deliberately leaked: a static destructor would run while an adapter that
    // Python never closed may still post.
    static Dispatcher& instance = *new Dispatcher();
    return instance;
}

void Dispatcher::Post(std::unique_ptr<Callback> callback) {
    bool wake;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (sealed_.load(std::memory_order_relaxed)) {
            return; // the callback, C++ data only, goes here, without the interpreter lock
        }
        queue_.push_back(std::move(callback));
        wake = sleeping_;
    }
    if (wake) {
        wake_.notify_one();
    }
}

void Dispatcher::Register(std::weak_ptr<ExitClosable> adapter) {
    std::vector<std::weak_ptr<ExitClosable>> live;
    for (auto& known : adapters_) {
        if (!known.expired()) {
            live.push_back(std::move(known));
        }
    }
    live.push_back(std::move(adapter));
    adapters_ = std::move(live);
}

void Dispatcher::Start() {
    if (thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = false;
        sealed_.store(false, std::memory_order_release);
    }
    // The new thread needs the interpreter lock, which this one holds until
    // the id is recorded.
    thread_ = std::thread(&Dispatcher::Run, this);
    threadId_ = thread_.get_id();
}

void Dispatcher::Shutdown() {
    std::vector<std::shared_ptr<ExitClosable>> open;
    for (auto& known : adapters_) {
        if (auto adapter = known.lock()) {
            open.push_back(std::move(adapter));
        }
    }
    adapters_.clear();
    {
        py::gil_scoped_release unlocked;
        for (auto& adapter : open) {
            adapter->CloseAtExit();
        }
        // An adapter whose Python object is already gone ends here, its
        // threads joined without the lock.
        open.clear();
    }
    // What is queued now, the closes' notifications among it, is delivered;
    // nothing after.
    {
        std::lock_guard<std::mutex> guard(mutex_);
        sealed_.store(true, std::memory_order_release);
        stopping_ = true;
    }
    if (!thread_.joinable() || OnCallbackThread()) {
        return;
    }
    wake_.notify_one();
    {
        py::gil_scoped_release unlocked;
        thread_.join();
    }
    threadId_ = std::thread::id();
}

void Dispatcher::BeforeFork() {
    // No Post of an adapter thread may hold the mutex across the fork: the
    // child would find it locked for ever.
    mutex_.lock();
}

void Dispatcher::AfterForkInParent() {
    mutex_.unlock();
}

void Dispatcher::AfterForkInChild() {
    // This thread locked it before the fork, and is the child's only thread.
    mutex_.unlock();
    // The parent's callback thread may have been waiting on it: the copy
    // counts a waiter that does not exist here, and a signal would wait for
    // it for ever. Made anew, without the destructor, which would wait too.
    ::new (static_cast<void*>(&wake_)) std::condition_variable();
    std::vector<std::unique_ptr<Callback>> parents;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        parents.swap(queue_);
        stopping_ = false;
        sealed_.store(false, std::memory_order_release);
        sleeping_ = false;
    }
    // Let go of, not destroyed: a tick's callback leaves its Market's queue
    // under that queue's mutex, which the parent's tick thread may have held
    // at the fork, for ever locked here.
    for (auto& callback : parents) {
        static_cast<void>(callback.release());
    }
    adapters_.clear();
    if (thread_.joinable()) {
        // The parent's callback thread does not exist here: its handle is
        // neither joined, detached nor destroyed, only kept, so that Start
        // makes the child's own. glibc reuses that thread's stack, and a
        // detach would mark the descriptor a new thread then has.
        forsaken_.push_back(std::move(thread_));
    }
    threadId_ = std::thread::id();
}

void Dispatcher::Run() {
    py::gil_scoped_acquire locked;
    std::vector<std::unique_ptr<Callback>> batch;
    for (;;) {
        {
            py::gil_scoped_release unlocked;
            std::unique_lock<std::mutex> guard(mutex_);
            sleeping_ = true;
            wake_.wait(guard, [this] { return !queue_.empty() || stopping_; });
            sleeping_ = false;
            if (queue_.empty()) {
                return; // stopping, and everything queued has run
            }
            batch.swap(queue_);
        }
        for (auto& callback : batch) {
            Deliver(*callback);
        }
        batch.clear();
    }
}

void Dispatcher::Deliver(Callback& callback) {
    ListenerSlot& slot = *callback.Slot();
    if (!slot.Listener || (slot.Listener.is_none() && slot.Pending.Idle())) {
        return; // the adapter object is gone, or nothing would take the callback
    }
    py::object argument;
    py::object method;
    try {
        argument = callback.TakeArgument();
        // The futures first, whether or not there is a listener.
        slot.Pending.Answer(callback.Method(), callback.Tag(), argument);
        if (slot.Listener.is_none()) {
            return;
        }
        method = slot.Listener.attr(callback.Method());
        method(argument);
    } catch (py::error_already_set& error) {
        // Printed through sys.unraisablehook; the next callback runs as usual.
        error.discard_as_unraisable(method ? method : slot.Listener);
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
        PyErr_WriteUnraisable(method ? method.ptr() : slot.Listener.ptr());
    }
}

} // namespace Python
} // namespace Tesmora
