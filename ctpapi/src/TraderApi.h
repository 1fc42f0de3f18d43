/*
 * Declares a CTP trader API whose Req calls become FTD packages, built through the Send and
 * SendQuery templates and handed to a FrontConnection. That connection calls back through the
 * Events methods this class implements privately, for connection changes and received packages.
 * Caller threads and the connection's thread share only two kinds of state: the callback object
 * and topic resume types, which are atomics, and the query throttle fields, which sit behind
 * QueryMutex. The destructor is private, so code outside the class can neither delete an instance
 * nor keep one on the stack.
 */
#pragma once

#include "FrontConnection.h"
#include "ThostFtdcTraderApi.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

namespace Tesmora {
namespace CtpApi {

// The stand-in trader API: requests encoded as FTD packages for the front,
// answers and returns dispatched to the registered callback object on the API
// thread. Requests may come from any thread.
class TraderApi final : public CThostFtdcTraderApi, private FrontConnection::Events {
public:
    // Takes the flow folder as a C string; what is kept of it is decided in the definition.
    explicit TraderApi(const char* flowFolder);

    void Release() override;
    void Init() override;
    int Join() override;
    const char* GetTradingDay() override;
    void RegisterFront(char* address) override;
    // Atomic, so a caller may register or swap the callback object while the connection's thread
    // is running.
    void RegisterSpi(CThostFtdcTraderSpi* spi) override { Spi.store(spi); }
    // The resume type is stored as an int, which is why both topic fields are atomic ints rather
    // than enums.
    void SubscribePrivateTopic(THOST_TE_RESUME_TYPE type) override { PrivateTopic.store(type); }
    void SubscribePublicTopic(THOST_TE_RESUME_TYPE type) override { PublicTopic.store(type); }

    int ReqAuthenticate(CThostFtdcReqAuthenticateField* request, int requestID) override;
    int ReqUserLogin(CThostFtdcReqUserLoginField* request, int requestID) override;
    int ReqUserLogout(CThostFtdcUserLogoutField* request, int requestID) override;
    int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* request, int requestID) override;
    int ReqOrderInsert(CThostFtdcInputOrderField* request, int requestID) override;
    int ReqOrderAction(CThostFtdcInputOrderActionField* request, int requestID) override;
    int ReqExecOrderInsert(CThostFtdcInputExecOrderField* request, int requestID) override;
    int ReqQryInvestor(CThostFtdcQryInvestorField* request, int requestID) override;
    int ReqQryOrder(CThostFtdcQryOrderField* request, int requestID) override;
    int ReqQryExecOrder(CThostFtdcQryExecOrderField* request, int requestID) override;
    int ReqQryTrade(CThostFtdcQryTradeField* request, int requestID) override;
    int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* request, int requestID) override;
    int ReqQryTradingAccount(CThostFtdcQryTradingAccountField* request, int requestID) override;
    int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* request, int requestID) override;
    int ReqQryInstrument(CThostFtdcQryInstrumentField* request, int requestID) override;
    int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* request, int requestID) override;
    int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* request,
                                       int requestID) override;

private:
    // Private, so neither delete nor a stack instance compiles outside the class.
    ~TraderApi() override = default; // Release frees the object

    void OnConnected() override;
    void OnDisconnected(int reason) override;
    void OnPackage(ReceivedPackage& package) override;

    // Takes the record through its FTD field layout, so one template serves every request record
    // type.
    template <class Record>
    int Send(uint32_t transID, uint16_t series, uint16_t fid, const FTD::FieldLayout<Record>& layout,
             const typename FTD::FieldLayout<Record>::RecordType* record, int requestID);
    // Unlike Send, it takes no series argument.
    template <class Record>
    int SendQuery(uint32_t transID, uint16_t fid, const FTD::FieldLayout<Record>& layout,
                  const typename FTD::FieldLayout<Record>::RecordType* record, int requestID);
    // One query per interval: true when this one may go.
    bool TakeQuerySlot();

    std::atomic<CThostFtdcTraderSpi*> Spi{nullptr};
    // Both topics start as THOST_TERT_RESTART until a Subscribe call overwrites them.
    std::atomic<int> PrivateTopic{THOST_TERT_RESTART};
    std::atomic<int> PublicTopic{THOST_TERT_RESTART};

    std::mutex QueryMutex;
    // Lets the throttle tell whether LastQuery has ever been set, rather than relying on a default
    // time_point.
    bool Queried = false;                            // guarded by QueryMutex
    std::chrono::steady_clock::time_point LastQuery; // guarded by QueryMutex

    // Being declared last also means it is constructed after the atomics and throttle fields are
    // initialised.
    FrontConnection Connection; // last: its thread stops before the members above go
};

} // namespace CtpApi
} // namespace Tesmora
