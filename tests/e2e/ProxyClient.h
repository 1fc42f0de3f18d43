#pragma once

// A CTP program on the stand-in API, as any program written for a broker's
// front, connected to a gateway's trade proxy instead.
#include "Utils/FieldText.h"
#include "support/Eventually.h"
#include "support/OrderFields.h"
#include "support/RecordingSpi.h"

#include "ThostFtdcTraderApi.h"

#include <cstdint>
#include <string>

namespace Tesmora {
namespace Testing {

// The last callback of a request, once it has come; false after the deadline.
inline bool WaitForAnswer(RecordingTraderSpi& spi, const char* callback, int requestID, SpiCall& answer) {
    return Eventually(
        [&] {
            for (const SpiCall& call : spi.Named(callback)) {
                if (call.RequestID == requestID && call.IsLast) {
                    answer = call;
                    return true;
                }
            }
            return false;
        },
        60);
}

// One CTP program on the stand-in API, logged in to a gateway's trade proxy.
class ProxyClient {
public:
    explicit ProxyClient(uint16_t port) : Api(CThostFtdcTraderApi::CreateFtdcTraderApi("")) {
        Api->RegisterSpi(&Spi);
        Api->Init();
        std::string address = "tcp://127.0.0.1:" + std::to_string(port);
        Api->RegisterFront(&address[0]);
    }
    ~ProxyClient() { Api->Release(); }
    ProxyClient(const ProxyClient&) = delete;
    ProxyClient& operator=(const ProxyClient&) = delete;

    // An order of one lot of rb2105 at the price, under the client's reference.
    int Insert(const char* ref, char direction, double price) {
        return Insert(LimitOrderField(ref, direction, price, 1));
    }
    int Insert(CThostFtdcInputOrderField order) {
        const int id = ++RequestID;
        return Api->ReqOrderInsert(&order, id) == 0 ? id : -1;
    }

    // The first return of the order under the program's own front, session
    // and reference in that status, once it has come.
    bool Returned(const char* ref, char status, CThostFtdcOrderField* out = nullptr) {
        const CThostFtdcRspUserLoginField session = Session();
        return Eventually([&] {
            for (const SpiCall& call : Spi.Named("OnRtnOrder")) {
                const auto order = call.As<CThostFtdcOrderField>();
                if (order.FrontID == session.FrontID && order.SessionID == session.SessionID &&
                    std::string(order.OrderRef) == ref && order.OrderStatus == status) {
                    if (out != nullptr) {
                        *out = order;
                    }
                    return true;
                }
            }
            return false;
        });
    }

    // A front wants the password; the proxy takes any.
    bool Login(const char* password = "") {
        if (!Spi.WaitForCount("OnFrontConnected", 1)) {
            return false;
        }
        CThostFtdcReqUserLoginField login{};
        Utils::CopyText(login.BrokerID, "9999");
        Utils::CopyText(login.UserID, "1001");
        Utils::CopyText(login.Password, password);
        return Api->ReqUserLogin(&login, 1) == 0 && Spi.WaitForCount("OnRspUserLogin", 1);
    }

    // Sends a request under the next request ID, again while the API refuses
    // it for its own pace of queries, and waits for its last answer.
    template <class Send> bool Request(const char* callback, Send&& send, SpiCall& answer) {
        const int id = ++RequestID;
        return Eventually([&] { return send(id) == 0; }, 20) && WaitForAnswer(Spi, callback, id, answer);
    }

    // The login answer: the program's front and session.
    CThostFtdcRspUserLoginField Session() {
        return Spi.Named("OnRspUserLogin").at(0).As<CThostFtdcRspUserLoginField>();
    }

    RecordingTraderSpi Spi;
    CThostFtdcTraderApi* const Api;
    int RequestID = 1;
};

} // namespace Testing
} // namespace Tesmora
