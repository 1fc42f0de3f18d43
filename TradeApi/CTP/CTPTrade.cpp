// The trade adapter's life: creation of the API, Open, Close and teardown.
#include "TradeApi/CTP/CTPTrade.h"

#include "TradeApi/CTP/AdapterVersion.h"
#include "TradeApi/CTP/BasePath.h"
#include <cstdlib>

namespace Tesmora {
namespace TradeApi {

namespace {

// "QueryDeadline" in seconds, fractions allowed; a value that is not a
// positive number keeps the default.
std::chrono::milliseconds DeadlineOf(const std::string& text, std::chrono::milliseconds fallback) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(seconds > 0) || seconds > 86400) {
        return fallback;
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
}

} // namespace

// The listener first (nothing is notified during teardown, whoever asks), then
// the API, then the pacer's thread, which may still answer a query through
// the proxy, then the proxy (no downstream request comes after it), then the
// pacer itself, which the proxy's sessions may still hand demands to.
CTPTrade::~CTPTrade() {
    Teardown();
}

void CTPTrade::Teardown() {
    Halt.Stop();
    Listener.Close();
    Allowance.Interrupt();
    ReleaseApi();
    QueryPacer* pacer = nullptr;
    {
        std::lock_guard<std::mutex> guard(PacerMutex);
        pacer = PacerOwner.get();
    }
    // Joined without PacerMutex: the thread's last calls may take it.
    if (pacer != nullptr) {
        pacer->StopThread();
    }
    ProxyServer.reset();
    PacerPointer.store(nullptr);
    PacerOwner.reset();
}

const char* CTPTrade::GetVersion(int type) {
    return AdapterVersion(type);
}

CThostFtdcTraderApi* CTPTrade::CreateApi(const std::string& flowFolder) {
    return CThostFtdcTraderApi::CreateFtdcTraderApi(flowFolder.c_str());
}

std::string CTPTrade::GetBasePath() {
    return BasePath::Trade().Get();
}

void CTPTrade::SubscribeTopics(CThostFtdcTraderApi& api) {
    api.SubscribePrivateTopic(THOST_TERT_QUICK);
    api.SubscribePublicTopic(THOST_TERT_RESTART);
}

// ---------------------------------------------------------------- Open, Close

void CTPTrade::Open(const OpenParams& params) {
    AtBoundary("CTPTrade::Open", [&] {
        Notices notices;
        {
            std::lock_guard<std::mutex> lifecycle(LifecycleMutex);
            if (BeginOpen(params, notices)) {
                std::chrono::milliseconds deadline = QueryPacer::Limits().Deadline;
                {
                    std::lock_guard<std::mutex> guard(ParamsMutex);
                    const auto queue = Params.Configs.find(ConfigKey::QueryQueue);
                    QueueHostQueries.store(queue != Params.Configs.end() && queue->second == "1");
                    const auto seconds = Params.Configs.find(ConfigKey::QueryDeadline);
                    if (seconds != Params.Configs.end()) {
                        deadline = DeadlineOf(seconds->second, deadline);
                    }
                }
                Allowance.Resume();
                Pacer().Reopen();
                Pacer().SetDeadline(deadline);
                ConfigureRisk();
                if (StartProxy(ProxyServer, this, notices)) {
                    StartApi(notices);
                }
                std::lock_guard<std::mutex> guard(QueryMutex);
                PendingInstrumentID.clear();
                InstrumentTable.clear();
            }
        }
        Send(notices);
    });
}

void CTPTrade::Close() {
    AtBoundary("CTPTrade::Close", [&] {
        // A chain waiting for its turn stops at once.
        Allowance.Interrupt();
        Halt.Stop();
        CloseSession();
        DropQueryDemands();
    });
}

// What the lost connection's queries gathered goes, since they are asked again
// whole; an instrument chain it cut off lets the next one go.
void CTPTrade::OnConnectionLost() {
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        for (int kind = 0; kind < FTD::QueryKindCount; ++kind) {
            ClearGatheredLocked(FTD::QueryKind(kind));
        }
    }
    if (QueryPacer* pacer = PacerPointer.load()) {
        pacer->Requeue();
    }
}

} // namespace TradeApi
} // namespace Tesmora
