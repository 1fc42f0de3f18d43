/*
 * Records callbacks from the CTP trader and market-data SPIs so that tests can inspect them and
 * wait for them. Each callback becomes an SpiCall that holds its name, request id, last flag, any
 * error info, a byte copy of its field struct and the id of the thread it ran on. Push runs the
 * optional Hook outside the lock, then appends the call under Mutex and wakes every waiter. Tests
 * read snapshots through Calls or Named, or block in WaitForCount until enough calls of one name
 * have arrived.
 */
#pragma once

#include "ThostFtdcMdApi.h"
#include "ThostFtdcTraderApi.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tesmora {
namespace Testing {

// One callback as the API raised it.
struct SpiCall {
    // The literal name passed to Add; Named and WaitForCount match it exactly, so a misspelt name
    // never matches anything.
    std::string Name;
    int RequestID = 0;
    bool IsLast = false;
    bool HasData = false;
    bool HasRspInfo = false;
    int ErrorID = 0;
    std::string ErrorMsg;
    // Set only by the connection-event overload of Add; it stays 0 for every response and return
    // callback.
    int Reason = 0;
    // The raw bytes of the callback's field struct; empty when the callback passed a null pointer.
    std::vector<unsigned char> Record;
    // The thread that raised the callback, stamped in Push, so tests can check which thread
    // callbacks arrive on.
    std::thread::id Thread;

    // Copies min(Record.size(), sizeof(Field)) bytes into a zeroed Field. With an empty Record the
    // result is all zeros, and if Field is larger than what was recorded, its tail stays zero.
    template <class Field> Field As() const {
        Field field{};
        std::memcpy(&field, Record.data(), std::min(Record.size(), sizeof field));
        return field;
    }
};

// Records callbacks of either API; callable from the API thread while a test
// waits on another.
class SpiLog {
public:
    // A null data pointer leaves HasData false and Record empty. A null info pointer leaves
    // HasRspInfo false, ErrorID 0 and ErrorMsg empty.
    template <class Field>
    void Add(const char* name, const Field* data, const CThostFtdcRspInfoField* info, int requestID,
             bool isLast) {
        SpiCall call;
        call.Name = name;
        call.RequestID = requestID;
        call.IsLast = isLast;
        call.HasData = data != nullptr;
        if (data != nullptr) {
            call.Record.resize(sizeof(Field));
            std::memcpy(call.Record.data(), data, sizeof(Field));
        }
        if (info != nullptr) {
            call.HasRspInfo = true;
            call.ErrorID = info->ErrorID;
            // The char array is read as a C string, up to its first NUL.
            call.ErrorMsg = info->ErrorMsg;
        }
        Push(std::move(call));
    }

    // For OnFrontConnected and OnFrontDisconnected, which carry no field, only a reason.
    void Add(const char* name, int reason = 0) {
        SpiCall call;
        call.Name = name;
        call.Reason = reason;
        Push(std::move(call));
    }

    // Returns a copy taken under the lock, so the caller can iterate over it while callbacks keep
    // arriving.
    std::vector<SpiCall> Calls() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Log;
    }

    // Filters a single snapshot, so calls that arrive afterwards are not included.
    std::vector<SpiCall> Named(const std::string& name) {
        std::vector<SpiCall> named;
        for (const auto& call : Calls()) {
            if (call.Name == name) {
                named.push_back(call);
            }
        }
        return named;
    }

    // Counts every logged call of that name, including those recorded before the wait began. It
    // returns true once the count is reached and false when the deadline passes; the predicate
    // form of wait_for guards against spurious wakeups.
    bool WaitForCount(const std::string& name, size_t count, int seconds = 20) {
        std::unique_lock<std::mutex> lock(Mutex);
        return Changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
            size_t seen = 0;
            for (const auto& call : Log) {
                seen += call.Name == name;
            }
            return seen >= count;
        });
    }

    // Runs inside every recorded callback (on the API thread), when set.
    std::function<void(const SpiCall&)> Hook;

private:
    // Hook runs before the lock is taken and before the call enters the log. The hook can
    // therefore call Calls or WaitForCount without deadlocking, but it will not see its own call,
    // and waiters wake only after it returns.
    void Push(SpiCall call) {
        call.Thread = std::this_thread::get_id();
        if (Hook) {
            Hook(call);
        }
        std::lock_guard<std::mutex> guard(Mutex);
        Log.push_back(std::move(call));
        Changed.notify_all();
    }

    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<SpiCall> Log;
};

// Each override forwards to Add under its own method name. The OnRtn callbacks pass request id 0,
// IsLast false and no error info.
class RecordingTraderSpi : public CThostFtdcTraderSpi, public SpiLog {
public:
    void OnFrontConnected() override { Add("OnFrontConnected"); }
    void OnFrontDisconnected(int reason) override { Add("OnFrontDisconnected", reason); }
    void OnRspAuthenticate(CThostFtdcRspAuthenticateField* d, CThostFtdcRspInfoField* i, int r,
                           bool l) override {
        Add("OnRspAuthenticate", d, i, r, l);
    }
    void OnRspUserLogin(CThostFtdcRspUserLoginField* d, CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspUserLogin", d, i, r, l);
    }
    void OnRspUserLogout(CThostFtdcUserLogoutField* d, CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspUserLogout", d, i, r, l);
    }
    void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* d, CThostFtdcRspInfoField* i, int r,
                                    bool l) override {
        Add("OnRspSettlementInfoConfirm", d, i, r, l);
    }
    void OnRspQryInvestor(CThostFtdcInvestorField* d, CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspQryInvestor", d, i, r, l);
    }
    void OnRspError(CThostFtdcRspInfoField* i, int r, bool l) override {
        // The template argument is explicit because nullptr alone cannot deduce Field; the record
        // stays empty and only the error info is kept.
        Add<CThostFtdcRspInfoField>("OnRspError", nullptr, i, r, l);
    }
    void OnRspOrderInsert(CThostFtdcInputOrderField* d, CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspOrderInsert", d, i, r, l);
    }
    void OnRspOrderAction(CThostFtdcInputOrderActionField* d, CThostFtdcRspInfoField* i, int r,
                          bool l) override {
        Add("OnRspOrderAction", d, i, r, l);
    }
    void OnRspQryOrder(CThostFtdcOrderField* d, CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspQryOrder", d, i, r, l);
    }
    void OnRspQryTrade(CThostFtdcTradeField* d, CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspQryTrade", d, i, r, l);
    }
    void OnRspQryTradingAccount(CThostFtdcTradingAccountField* d, CThostFtdcRspInfoField* i, int r,
                                bool l) override {
        Add("OnRspQryTradingAccount", d, i, r, l);
    }
    void OnRspQryInstrument(CThostFtdcInstrumentField* d, CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspQryInstrument", d, i, r, l);
    }
    void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* d, CThostFtdcRspInfoField* i, int r,
                                  bool l) override {
        Add("OnRspQryInvestorPosition", d, i, r, l);
    }
    void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* d, CThostFtdcRspInfoField* i,
                                      int r, bool l) override {
        Add("OnRspQryInstrumentMarginRate", d, i, r, l);
    }
    void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* d,
                                          CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspQryInstrumentCommissionRate", d, i, r, l);
    }
    void OnRtnOrder(CThostFtdcOrderField* d) override {
        Add<CThostFtdcOrderField>("OnRtnOrder", d, nullptr, 0, false);
    }
    void OnRtnTrade(CThostFtdcTradeField* d) override {
        Add<CThostFtdcTradeField>("OnRtnTrade", d, nullptr, 0, false);
    }
    void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* d, CThostFtdcRspInfoField* i, int r,
                                bool l) override {
        Add("OnRspQrySettlementInfo", d, i, r, l);
    }
    void OnRspExecOrderInsert(CThostFtdcInputExecOrderField* d, CThostFtdcRspInfoField* i, int r,
                              bool l) override {
        Add("OnRspExecOrderInsert", d, i, r, l);
    }
    void OnRspQryExecOrder(CThostFtdcExecOrderField* d, CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspQryExecOrder", d, i, r, l);
    }
    void OnRtnExecOrder(CThostFtdcExecOrderField* d) override {
        Add<CThostFtdcExecOrderField>("OnRtnExecOrder", d, nullptr, 0, false);
    }
    void OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* d) override {
        Add<CThostFtdcInstrumentStatusField>("OnRtnInstrumentStatus", d, nullptr, 0, false);
    }
};

// The same recording pattern for the market-data API. OnRtnDepthMarketData keeps the full tick
// struct, which tests read back with As.
class RecordingMdSpi : public CThostFtdcMdSpi, public SpiLog {
public:
    void OnFrontConnected() override { Add("OnFrontConnected"); }
    void OnFrontDisconnected(int reason) override { Add("OnFrontDisconnected", reason); }
    void OnRspUserLogin(CThostFtdcRspUserLoginField* d, CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspUserLogin", d, i, r, l);
    }
    void OnRspSubMarketData(CThostFtdcSpecificInstrumentField* d, CThostFtdcRspInfoField* i, int r,
                            bool l) override {
        Add("OnRspSubMarketData", d, i, r, l);
    }
    void OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* d, CThostFtdcRspInfoField* i, int r,
                              bool l) override {
        Add("OnRspUnSubMarketData", d, i, r, l);
    }
    void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* d) override {
        Add<CThostFtdcDepthMarketDataField>("OnRtnDepthMarketData", d, nullptr, 0, false);
    }
};

} // namespace Testing
} // namespace Tesmora
