// Ticks from the adapter's callback to a Python on_tick, through the module's
// queue and callback thread: the rate to an on_tick that does nothing (ticks
// injected as fast as one thread can) and the latency at 1,000 ticks/s to one
// that notes the time. Beside each, in the same run, the same hand-over to a
// plain C++ thread woken through a condition variable. Medians of five trials.
// Usage: bench_python [ticks per rate trial] [seconds per latency trial]
#include "Dispatcher.h"
#include "ModuleDefinition.h"
#include "QueuedListeners.h"

#include <pybind11/embed.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

PYBIND11_EMBEDDED_MODULE(tesmora, module) {
    Tesmora::Python::DefineModule(module);
}

namespace {

namespace py = pybind11;
using namespace Tesmora;
using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, as Python's time.monotonic_ns

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

TradeApi::Tick SampleTick() {
    TradeApi::Tick tick;
    tick.InstrumentID = "rb2105";
    tick.ExchangeID = "SHFE";
    tick.TradingDay = "20261211";
    tick.UpdateTime = "09:30:01.5";
    tick.LastPrice = 3500;
    tick.BidPrice[0] = 3499;
    tick.BidVolume[0] = 12;
    tick.AskPrice[0] = 3501;
    tick.AskVolume[0] = 8;
    return tick;
}

constexpr const char Listeners[] = R"(
import threading, time, tesmora

class Quiet(tesmora.MarketListener):
    def __init__(self):
        self.done = threading.Event()
    def on_tick(self, tick):
        pass
    def on_notify(self, notify):
        self.done.set()

class Stamping(Quiet):
    def __init__(self):
        super().__init__()
        self.stamps = []
    def on_tick(self, tick):
        self.stamps.append((tick.Volume, time.monotonic_ns()))
)";

// Hands `count` ticks to `handOver` as the adapter's CTP thread would,
// `interval` apart (0: back to back), each numbered in its Volume and stamped
// with the time it was handed over.
template <typename HandOver>
std::vector<int64_t> Inject(int count, std::chrono::nanoseconds interval, HandOver handOver) {
    std::vector<int64_t> stamps(count);
    TradeApi::Tick tick = SampleTick();
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (interval.count() > 0) {
            std::this_thread::sleep_until(start + interval * i);
        }
        tick.Volume = i;
        stamps[i] = Now();
        handOver(tick);
    }
    return stamps;
}

struct Trial {
    double Rate = 0;
    std::vector<double> LatenciesUs;
};

// One trial through the module to a listener of class `name`.
Trial PythonTrial(const py::object& scope, const char* name, int count, std::chrono::nanoseconds interval) {
    auto slot = std::make_shared<Python::ListenerSlot>();
    py::object listener = scope[name]();
    slot->Listener = listener;
    // A bound no trial reaches: every tick is delivered, so the rate is that of the hand-over.
    Python::QueuedMarketListener queued(slot, size_t(count) + 1);
    Trial trial;
    std::vector<int64_t> sent;
    const int64_t start = Now();
    {
        py::gil_scoped_release unlocked;
        sent = Inject(count, interval, [&](const TradeApi::Tick& tick) { queued.OnTick(tick); });
        queued.OnNotify(TradeApi::NotifyParams()); // the end, after the last tick
    }
    listener.attr("done").attr("wait")();
    trial.Rate = count / ((Now() - start) / 1e9);
    if (py::hasattr(listener, "stamps")) {
        for (const auto& stamp : listener.attr("stamps")) {
            const auto pair = stamp.cast<std::pair<int64_t, int64_t>>();
            trial.LatenciesUs.push_back((pair.second - sent[pair.first]) / 1e3);
        }
    }
    slot->Listener = py::none();
    return trial;
}

// The same hand-over without Python: a queue under a mutex and a thread woken
// through a condition variable when it sleeps, copying every tick.
Trial CppTrial(int count, std::chrono::nanoseconds interval) {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::unique_ptr<TradeApi::Tick>> queue;
    bool sleeping = false;
    bool ended = false;
    std::vector<int64_t> received(count);
    std::thread consumer([&] {
        std::vector<std::unique_ptr<TradeApi::Tick>> batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(mutex);
                sleeping = true;
                wake.wait(guard, [&] { return !queue.empty() || ended; });
                sleeping = false;
                if (queue.empty()) {
                    return;
                }
                batch.swap(queue);
            }
            for (const auto& tick : batch) {
                received[tick->Volume] = Now();
            }
            batch.clear();
        }
    });
    const auto start = Clock::now();
    const std::vector<int64_t> sent = Inject(count, interval, [&](const TradeApi::Tick& tick) {
        bool notify;
        {
            std::lock_guard<std::mutex> guard(mutex);
            queue.push_back(std::make_unique<TradeApi::Tick>(tick));
            notify = sleeping;
        }
        if (notify) {
            wake.notify_one();
        }
    });
    {
        std::lock_guard<std::mutex> guard(mutex);
        ended = true;
    }
    wake.notify_one();
    consumer.join();
    Trial trial;
    trial.Rate = count / (std::chrono::duration<double>(Clock::now() - start).count());
    for (int i = 0; i < count; ++i) {
        trial.LatenciesUs.push_back((received[i] - sent[i]) / 1e3);
    }
    return trial;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(share * values.size()))];
}

} // namespace

int main(int argc, char** argv) {
    const int rateTicks = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int latencySeconds = argc > 2 ? std::atoi(argv[2]) : 2;
    const int latencyTicks = 1000 * latencySeconds;
    const auto latencyInterval = std::chrono::milliseconds(1);

    py::scoped_interpreter interpreter;
    py::dict scope;
    py::exec(Listeners, scope);
    Python::Dispatcher::Instance().Start();

    std::vector<double> pythonRates, cppRates, pythonP50, cppP50, pythonP99, cppP99;
    for (int trial = 0; trial < 5; ++trial) {
        pythonRates.push_back(PythonTrial(scope, "Quiet", rateTicks, std::chrono::nanoseconds(0)).Rate);
        cppRates.push_back(CppTrial(rateTicks, std::chrono::nanoseconds(0)).Rate);
        const Trial python = PythonTrial(scope, "Stamping", latencyTicks, latencyInterval);
        const Trial cpp = CppTrial(latencyTicks, latencyInterval);
        pythonP50.push_back(Percentile(python.LatenciesUs, 0.5));
        cppP50.push_back(Percentile(cpp.LatenciesUs, 0.5));
        pythonP99.push_back(Percentile(python.LatenciesUs, 0.99));
        cppP99.push_back(Percentile(cpp.LatenciesUs, 0.99));
    }
    std::printf("measure                                python      C++ thread\n");
    std::printf("rate (ticks/s)                   %12.0f  %12.0f\n", Median(pythonRates), Median(cppRates));
    std::printf("p50 at 1000/s (us)               %12.1f  %12.1f\n", Median(pythonP50), Median(cppP50));
    std::printf("p99 at 1000/s (us)               %12.1f  %12.1f\n", Median(pythonP99), Median(cppP99));
    return 0;
}
