/*
 * Runs a polling thread that checks whether a file exists and calls back on the first look and on
 * each change. Start always stops any earlier thread first, and Stop joins it.
 */
#include "TradeApi/CTP/HaltWatcher.h"

#include <unistd.h>

namespace Tesmora {
namespace TradeApi {

void HaltWatcher::Start(const std::string& path, std::function<void(bool)> changed) {
    Stop();
    {
        std::lock_guard<std::mutex> guard(Mutex);
        Stopping = false;
    }
    Thread = std::thread([this, path, changed] { Run(path, changed); });
}

void HaltWatcher::Stop() {
    {
        std::lock_guard<std::mutex> guard(Mutex);
        Stopping = true;
        Wake.notify_all();
    }
    if (Thread.joinable()) {
        Thread.join();
    }
}

void HaltWatcher::Run(std::string path, std::function<void(bool)> changed) {
    bool told = false;
    bool halted = false;
    std::unique_lock<std::mutex> lock(Mutex);
    while (!Stopping) {
        const bool exists = ::access(path.c_str(), F_OK) == 0;
        if (!told || exists != halted) {
            told = true;
            halted = exists;
            // The callback runs without the mutex, so Stop can set Stopping meanwhile; continue
            // rechecks Stopping before the next look.
            lock.unlock();
            changed(halted);
            lock.lock();
            continue;
        }
        // Waits up to Interval, waking early when Stop signals.
        Wake.wait_for(lock, Interval, [&] { return Stopping; });
    }
}

} // namespace TradeApi
} // namespace Tesmora
