#pragma once

#include "Callback.h"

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
// held. queue_, stopping_ and sleeping_ are guarded by mutex_; thread_ and
// adapters_ by the interpreter lock.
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
    // adapter still open, runs what is queued and joins the thread. The lock
    // is released while it waits; called from the callback thread itself it
    // does not join.
    void Shutdown();

    bool OnCallbackThread() const { return std::this_thread::get_id() == threadId_; }

private:
    Dispatcher() = default;
    void Run();
    void Deliver(Callback& callback);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::unique_ptr<Callback>> queue_;
    bool stopping_ = false;
    bool sleeping_ = false;

    std::thread thread_;
    std::thread::id threadId_;
    std::vector<std::weak_ptr<ExitClosable>> adapters_;
};

} // namespace Python
} // namespace Tesmora
