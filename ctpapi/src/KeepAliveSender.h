#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Tesmora {
namespace CtpApi {

// Sends the keep-alive frames from a thread of their own. Callbacks run on the
// thread that reads the socket, and a program may block in one for as long as
// it likes; the front must still hear from the API meanwhile, or it would take
// the connection for dead.
class KeepAliveSender {
public:
    // `send` runs on the sender's thread every `interval`; it must be safe
    // there (a direct send to the socket, which does nothing when not connected).
    KeepAliveSender(std::chrono::milliseconds interval, std::function<void()> send);
    // Stops and joins.
    ~KeepAliveSender();
    KeepAliveSender(const KeepAliveSender&) = delete;
    KeepAliveSender& operator=(const KeepAliveSender&) = delete;

    void Start();
    // Ends the thread and waits for it; any thread but the sender's own.
    // Idempotent.
    void Stop();

private:
    void Run();

    const std::chrono::milliseconds Interval;
    const std::function<void()> SendFrame;
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stopping = false; // guarded by Mutex
    std::thread Thread;    // started and joined by the owner's threads, never concurrently
};

} // namespace CtpApi
} // namespace Tesmora
