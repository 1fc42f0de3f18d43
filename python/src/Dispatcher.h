#pragma once

#include "Callback.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Tesmora {
namespace Python {

// Something the module closes when the interpreter exits: an adapter object.
class ExitClosable {
public:
    virtual ~ExitClosable() = default;
    // With the interpreter lock released.
    virtual void CloseAtExit() = 0;
};

// The module's one callback thread. The adapters' CTP threads only queue
// copies of their callbacks here and never wait for the interpreter lock; the
// thread runs them in order, taking the lock once for each batch.
//
// Threads: Post from any thread; every other member with the interpreter lock
// held. queue_, stopping_, sealed_ and sleeping_ are guarded by mutex_;
// thread_, adapters_, orphans_ and forsaken_ by the interpreter lock. sealed_ is also
// read without mutex_ (Sealed), hence atomic.
class Dispatcher {
public:
    // Never destroyed: the adapters' threads may post until the process ends.
    static Dispatcher& Instance();

    void Post(std::unique_ptr<Callback> callback);

    // An adapter object's core; forgotten by itself once the object is gone.
    void Register(std::weak_ptr<ExitClosable> adapter);

    // Starts the thread when it is not running (again after Shutdown).
    void Start();
    // At interpreter exit, before the interpreter is torn down: closes every
    // adapter still open, then seals the queue, runs what it holds and joins
    // the thread. The lock is released while it waits; called from the
    // callback thread itself it does not join.
    void Shutdown();
    // Once sealed, callbacks are dropped rather than queued, and the adapter
    // objects refuse calls: a listener that retries what failed at exit
    // would otherwise feed the queue for ever.
    bool Sealed() const { return sealed_.load(std::memory_order_acquire); }

    // Around os.fork(), with the interpreter lock held. The child has no
    // callback thread and no adapter thread of its parent's: it forgets the
    // parent's queue, adapters and thread, so that adapters of its own work.
    void BeforeFork();
    void AfterForkInParent();
    void AfterForkInChild();
    // An adapter core that must never be destroyed: one a forked child
    // inherited, whose threads and front connection are its parent's.
    void KeepForever(std::shared_ptr<ExitClosable> inherited) { orphans_.push_back(std::move(inherited)); }

    bool OnCallbackThread() const { return std::this_thread::get_id() == threadId_; }

private:
    Dispatcher() = default;
    void Run();
    void Deliver(Callback& callback);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::unique_ptr<Callback>> queue_;
    bool stopping_ = false;
    std::atomic<bool> sealed_{false};
    bool sleeping_ = false;

    std::thread thread_;
    std::thread::id threadId_;
    std::vector<std::weak_ptr<ExitClosable>> adapters_;
    std::vector<std::shared_ptr<ExitClosable>> orphans_;
    std::vector<std::thread> forsaken_; // callback threads of a parent process
};

} // namespace Python
} // namespace Tesmora
