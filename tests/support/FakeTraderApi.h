/*
 * Stands in for the trader API in tests. Each method call is logged by name, and each request is
 * also copied byte for byte into a RecordedRequest. Both kinds of entry land in one Timeline, in
 * the order they began. Request methods return the next result queued for their name, or 0. The
 * SPI pointer and the front addresses are kept, so a test can drive callbacks and check
 * registration. All logs sit behind one mutex. OnCall runs after that mutex is released, so a test
 * can hold a thread inside a call while another thread inspects the state.
 */
#pragma once

#include "ThostFtdcTraderApi.h"

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Tesmora {
namespace Testing {

// One request as the adapter handed it to the API.
struct RecordedRequest {
    std::string Name;
    int RequestID;
    std::vector<unsigned char> Record;

    // Field must be the type the request was recorded with, since sizeof Field bytes are copied
    // out of Record.
    template <class Field> Field As() const {
        Field field;
        std::memcpy(&field, Record.data(), sizeof field);
        return field;
    }
};

// A CThostFtdcTraderApi that records every call and answers requests with
// results a test queues (0 when none is queued). Callable from any thread.
// Release only marks the object: the test owns it.
class FakeTraderApi : public CThostFtdcTraderApi {
public:
    explicit FakeTraderApi(std::string flowFolder) : FlowFolder(std::move(flowFolder)) {}
    ~FakeTraderApi() override = default;

    void Release() override { Call("Release"); }
    void Init() override { Call("Init"); }
    int Join() override { return 0; }
    const char* GetTradingDay() override { return "20261211"; }
    void RegisterFront(char* address) override {
        {
            std::lock_guard<std::mutex> guard(Mutex);
            // Addresses accumulate, separated by commas: registering A and then B leaves "A,B".
            Front += (Front.empty() ? "" : ",") + std::string(address);
        }
        Call("RegisterFront");
    }
    void RegisterSpi(CThostFtdcTraderSpi* spi) override {
        {
            std::lock_guard<std::mutex> guard(Mutex);
            // Kept so that a test can call back into the adapter; RegisterSpi(nullptr) clears it.
            Spi = spi;
        }
        Call(spi != nullptr ? "RegisterSpi" : "RegisterSpi(null)");
    }
    void SubscribePrivateTopic(THOST_TE_RESUME_TYPE type) override {
        // The resume type is logged as its integer; for example, a type of 0 gives
        // "SubscribePrivateTopic:0".
        Call("SubscribePrivateTopic:" + std::to_string(int(type)));
    }
    void SubscribePublicTopic(THOST_TE_RESUME_TYPE type) override {
        Call("SubscribePublicTopic:" + std::to_string(int(type)));
    }

    int ReqAuthenticate(CThostFtdcReqAuthenticateField* r, int id) override {
        return Record("ReqAuthenticate", r, id);
    }
    int ReqUserLogin(CThostFtdcReqUserLoginField* r, int id) override {
        return Record("ReqUserLogin", r, id);
    }
    int ReqUserLogout(CThostFtdcUserLogoutField* r, int id) override {
        return Record("ReqUserLogout", r, id);
    }
    int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* r, int id) override {
        return Record("ReqSettlementInfoConfirm", r, id);
    }
    int ReqOrderInsert(CThostFtdcInputOrderField* r, int id) override {
        return Record("ReqOrderInsert", r, id);
    }
    int ReqOrderAction(CThostFtdcInputOrderActionField* r, int id) override {
        return Record("ReqOrderAction", r, id);
    }
    int ReqExecOrderInsert(CThostFtdcInputExecOrderField* r, int id) override {
        return Record("ReqExecOrderInsert", r, id);
    }
    int ReqQryInvestor(CThostFtdcQryInvestorField* r, int id) override {
        return Record("ReqQryInvestor", r, id);
    }
    int ReqQryOrder(CThostFtdcQryOrderField* r, int id) override { return Record("ReqQryOrder", r, id); }
    int ReqQryExecOrder(CThostFtdcQryExecOrderField* r, int id) override {
        return Record("ReqQryExecOrder", r, id);
    }
    int ReqQryTrade(CThostFtdcQryTradeField* r, int id) override { return Record("ReqQryTrade", r, id); }
    int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* r, int id) override {
        return Record("ReqQryInvestorPosition", r, id);
    }
    int ReqQryTradingAccount(CThostFtdcQryTradingAccountField* r, int id) override {
        return Record("ReqQryTradingAccount", r, id);
    }
    int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* r, int id) override {
        return Record("ReqQrySettlementInfo", r, id);
    }
    int ReqQryInstrument(CThostFtdcQryInstrumentField* r, int id) override {
        return Record("ReqQryInstrument", r, id);
    }
    int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* r, int id) override {
        return Record("ReqQryInstrumentMarginRate", r, id);
    }
    int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* r, int id) override {
        return Record("ReqQryInstrumentCommissionRate", r, id);
    }

    // The next result of a request by name (0 once the queue is empty).
    void QueueResult(const std::string& name, int result) {
        std::lock_guard<std::mutex> guard(Mutex);
        Results[name].push_back(result);
    }

    std::vector<RecordedRequest> Requests() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Recorded;
    }

    // Built from a copy, so the names reflect one moment even while other threads keep calling.
    std::vector<std::string> RequestNames() {
        std::vector<std::string> names;
        for (const auto& request : Requests()) {
            names.push_back(request.Name);
        }
        return names;
    }

    // The last request of that name; fails the test through an exception when none.
    RecordedRequest Last(const std::string& name) {
        std::lock_guard<std::mutex> guard(Mutex);
        for (auto it = Recorded.rbegin(); it != Recorded.rend(); ++it) {
            if (it->Name == name) {
                return *it;
            }
        }
        throw std::runtime_error("no request " + name);
    }

    // Counts over a copy of the requests, like RequestNames.
    size_t Count(const std::string& name) {
        size_t count = 0;
        for (const auto& request : Requests()) {
            count += request.Name == name;
        }
        return count;
    }

    std::vector<std::string> CallLog() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Calls;
    }

    // Every call and request by name, in the order they began.
    std::vector<std::string> Timeline() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Everything;
    }

    // Runs on the calling thread after each call or request is recorded, with
    // no lock held: a test's barrier inside the API.
    std::function<void(const std::string& name)> OnCall;

    const std::string FlowFolder;
    std::string Front;
    CThostFtdcTraderSpi* Spi = nullptr;

private:
    // Plain calls go to CallLog and Timeline only; requests never appear in CallLog.
    void Call(const std::string& name) {
        {
            std::lock_guard<std::mutex> guard(Mutex);
            Calls.push_back(name);
            Everything.push_back(name);
        }
        if (OnCall) {
            OnCall(name);
        }
    }

    // Copies sizeof(Field) bytes, so the record keeps the values as they were at the call even if
    // the caller reuses the field; the queued result is taken in the same locked step.
    template <class Field> int Record(const char* name, Field* field, int requestID) {
        int result = 0;
        {
            std::lock_guard<std::mutex> guard(Mutex);
            RecordedRequest request{name, requestID, {}};
            request.Record.resize(sizeof(Field));
            std::memcpy(request.Record.data(), field, sizeof(Field));
            Recorded.push_back(std::move(request));
            Everything.push_back(name);
            auto& queue = Results[name];
            if (!queue.empty()) {
                result = queue.front();
                queue.pop_front();
            }
        }
        if (OnCall) {
            OnCall(name);
        }
        return result;
    }

    // Guards the four containers below and the writes to Front and Spi.
    std::mutex Mutex;
    std::vector<RecordedRequest> Recorded;
    std::vector<std::string> Calls;
    std::vector<std::string> Everything;
    // A queue of results for each request name, consumed from the front.
    std::map<std::string, std::deque<int>> Results;
};

} // namespace Testing
} // namespace Tesmora
