#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Tesmora {
namespace TradeApi {

// Looks for the halt file every Interval on a thread of its own and tells of
// each change: halted while the file exists. The first look is told too.
//
// Threads: Start and Stop on the adapter's owning thread; `changed` on the
// watcher's thread, which Stop joins.
class HaltWatcher {
public:
    static constexpr std::chrono::milliseconds Interval{50};

    ~HaltWatcher() { Stop(); }
    void Start(const std::string& path, std::function<void(bool halted)> changed);
    void Stop();

private:
    void Run(std::string path, std::function<void(bool)> changed);

    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stopping = false; // guarded by Mutex
    std::thread Thread;
};

} // namespace TradeApi
} // namespace Tesmora
