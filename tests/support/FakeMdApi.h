/*
 * Stands in for the market-data API in tests. Each plain call is logged by name under one mutex.
 * Subscription requests are logged as text lines with their instruments, and login requests are
 * kept whole. Requests take their return value from a per-name queue that the test fills with
 * QueueResult, first in first out. OnRequest runs after the lock is released, so a hook may call
 * back into the object without deadlocking.
 */
#pragma once

#include "ThostFtdcMdApi.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Tesmora {
namespace Testing {

// A CThostFtdcMdApi that records every call and answers requests with results
// a test queues (0 when none is queued). Callable from any thread. Release
// only marks the object: the test owns it.
class FakeMdApi : public CThostFtdcMdApi {
public:
    explicit FakeMdApi(std::string flowFolder) : FlowFolder(std::move(flowFolder)) {}
    ~FakeMdApi() override = default;

    void Release() override { Call("Release"); }
    void Init() override { Call("Init"); }
    int Join() override { return 0; }
    // Returns a fixed string, whatever has happened.
    const char* GetTradingDay() override { return "20261211"; }
    void RegisterFront(char* address) override {
        std::lock_guard<std::mutex> guard(Mutex);
        // Each registration replaces the previous address.
        Front = address;
        Calls.push_back("RegisterFront");
    }
    void RegisterSpi(CThostFtdcMdSpi* spi) override {
        Call(spi != nullptr ? "RegisterSpi" : "RegisterSpi(null)");
    }

    int SubscribeMarketData(char* instruments[], int count) override {
        return Record("Subscribe", instruments, count);
    }
    int UnSubscribeMarketData(char* instruments[], int count) override {
        return Record("Unsubscribe", instruments, count);
    }
    // Quote-response subscriptions answer -1 and record nothing.
    int SubscribeForQuoteRsp(char*[], int) override { return -1; }
    int UnSubscribeForQuoteRsp(char*[], int) override { return -1; }
    // Logins are kept for LoginRequests but do not appear in CallLog.
    int ReqUserLogin(CThostFtdcReqUserLoginField* request, int) override {
        std::lock_guard<std::mutex> guard(Mutex);
        Logins.push_back(*request);
        return Next("ReqUserLogin");
    }
    int ReqUserLogout(CThostFtdcUserLogoutField*, int) override {
        std::lock_guard<std::mutex> guard(Mutex);
        Calls.push_back("ReqUserLogout");
        return Next("ReqUserLogout");
    }

    void QueueResult(const std::string& name, int result) {
        std::lock_guard<std::mutex> guard(Mutex);
        Results[name].push_back(result);
    }

    // "Subscribe rb2105", "Unsubscribe cu2106", ... in call order.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Recorded;
    }

    std::vector<std::string> CallLog() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Calls;
    }

    // Runs on the calling thread after each subscription request is recorded
    // ("Subscribe rb2105"), with no lock held: a test's hook inside the API.
    std::function<void(const std::string& request)> OnRequest;

    std::vector<CThostFtdcReqUserLoginField> LoginRequests() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Logins;
    }

    const std::string FlowFolder;
    std::string Front;

private:
    void Call(const std::string& name) {
        std::lock_guard<std::mutex> guard(Mutex);
        Calls.push_back(name);
    }

    // Builds the line outside the lock, for example "Subscribe rb2105 cu2106" for two instruments;
    // the result comes from the queue named "Subscribe", not from the full line.
    int Record(const char* name, char* instruments[], int count) {
        std::string entry = name;
        for (int i = 0; i < count; ++i) {
            entry += std::string(" ") + instruments[i];
        }
        int result;
        {
            std::lock_guard<std::mutex> guard(Mutex);
            Recorded.push_back(entry);
            result = Next(name);
        }
        if (OnRequest) {
            OnRequest(entry);
        }
        return result;
    }

    // Callers must hold Mutex. An empty or never-filled queue answers 0, and operator[] creates
    // the queue on first use.
    int Next(const std::string& name) {
        auto& queue = Results[name];
        if (queue.empty()) {
            return 0;
        }
        const int result = queue.front();
        queue.pop_front();
        return result;
    }

    std::mutex Mutex;
    std::vector<std::string> Recorded;
    std::vector<std::string> Calls;
    std::vector<CThostFtdcReqUserLoginField> Logins;
    std::map<std::string, std::deque<int>> Results;
};

} // namespace Testing
} // namespace Tesmora
