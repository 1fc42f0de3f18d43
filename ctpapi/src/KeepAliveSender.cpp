/*
 * Runs SendFrame on its own thread once per Interval until Stop sets Stopping and wakes it, then
 * joins that thread.
 */
#include "KeepAliveSender.h"

namespace Tesmora {
namespace CtpApi {

KeepAliveSender::KeepAliveSender(std::chrono::milliseconds interval, std::function<void()> send)
    : Interval(interval), SendFrame(std::move(send)) {}

KeepAliveSender::~KeepAliveSender() {
    Stop();
}

void KeepAliveSender::Start() {
    if (!Thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(Mutex);
            Stopping = false;
        }
        Thread = std::thread([this] { Run(); });
    }
}

void KeepAliveSender::Stop() {
    {
        std::lock_guard<std::mutex> guard(Mutex);
        Stopping = true;
    }
    Wake.notify_all();
    if (Thread.joinable()) {
        Thread.join();
    }
}

void KeepAliveSender::Run() {
    std::unique_lock<std::mutex> lock(Mutex);
    // wait_for returns false on a timeout with Stopping still false, which triggers a send; the
    // lock is released during the send so Stop can set the flag meanwhile.
    while (!Wake.wait_for(lock, Interval, [this] { return Stopping; })) {
        lock.unlock();
        SendFrame();
        lock.lock();
    }
}

} // namespace CtpApi
} // namespace Tesmora
