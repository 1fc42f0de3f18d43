// The proxy sessions' field handling over arbitrary client bytes: every field
// identifier the trade and market sessions act on, any length, any content,
// with the adapters' side answered by recording fakes and every answer the
// sessions send counted instead of transmitted. Broadcast steps are mixed in
// so that answers built from what the client sent are encoded too.
#include "FTD/CTPFields.h"
#include "FTD/FTDMarketSession.h"
#include "FTD/FTDTradeSession.h"
#include "FTD/ProxyRecords.h"
#include "FTD/TransIds.h"

#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Tesmora;

// A network session that transmits nothing. Both sessions share one instance, so every byte either
// of them sends is folded into Checksum, and Read and Close do nothing.
class NullSession : public NetApi::ISession {
public:
    void Close() override {}
    void GetRemoteEndpoint(std::string& address, unsigned short& port) override {
        address.clear();
        port = 0;
    }
    // Reports a fixed size and ignores any size it is given.
    int GetBufferSize() override { return 4000; }
    void SetBufferSize(int) override {}
    void Read() override {}
    void Send(const unsigned char* data, size_t length) override {
        for (size_t i = 0; i < length; ++i) {
            Checksum += data[i];
        }
    }
    // Unsigned, so a long run of sends wraps around instead of overflowing.
    unsigned Checksum = 0;
};

// Accepts every other request and refuses the rest at once, so that both the
// answers and the refusals are exercised.
class QuietTrade : public FTD::IProxiedTrade {
public:
    void Open(const TradeApi::OpenParams&) override {}
    void Close() override {}
    // Goes through the proxy path with no callback and key 0, so it advances Next like any other
    // request.
    void OrderAction(TradeApi::Order& order) override { ProxyOrderAction(order, nullptr, 0); }
    // Next is advanced first and is shared by every request. At 1 the order is recorded, at 2 it
    // is refused unsent, and at 3 beforeSending runs but ErrNetwork follows and nothing is
    // recorded. After that, 5 and 7 are recorded, 6 is refused and 9 fails like 3.
    FTD::ProxyRefusal ProxyOrderAction(TradeApi::Order& order, const BeforeSending& beforeSending,
                                       uint64_t) override {
        if (++Next % 2 == 0) {
            return FTD::ProxyRefusal{true, "ErrNotOpened"};
        }
        // Set before beforeSending, so the session's callback sees the reference this fake gave
        // the order.
        order.OrderRef = std::to_string(Next);
        if (beforeSending) {
            beforeSending(order);
        }
        // Every third request goes out and is then refused by the API.
        if (Next % 3 == 0) {
            return FTD::ProxyRefusal{true, "ErrNetwork"};
        }
        Seen.push_back(order);
        return {};
    }
    // Exec orders share Next and are refused only on even counts, never as ErrNetwork. The
    // recorded order carries only its kind and OrderRef.
    FTD::ProxyRefusal ProxyExecOrder(const FTD::InputExecOrderField&,
                                     const BeforeSending& beforeSending) override {
        if (++Next % 2 == 0) {
            return FTD::ProxyRefusal{true, "ErrNotOpened"};
        }
        TradeApi::Order order;
        order.OrderKind = TradeApi::OrderKind::Exercise;
        order.OrderRef = std::to_string(Next);
        if (beforeSending) {
            beforeSending(order);
        }
        Seen.push_back(order);
        return {};
    }
    // Opposite parity to the other requests: an even count passes here and an odd one is refused.
    FTD::ProxyRefusal ProxyQuery(FTD::QueryKind, const TradeApi::QueryParams&, uint64_t) override {
        return ++Next % 2 == 0 ? FTD::ProxyRefusal() : FTD::ProxyRefusal{true, "ErrNotOpened"};
    }
    void ProxyForget(uint64_t) override {}
    // SessionID follows Next, so the login identity depends on how many requests came before it.
    FTD::UpstreamLogin ProxyUpstreamLogin() override {
        FTD::UpstreamLogin login;
        login.FrontID = 1;
        login.SessionID = Next;
        return login;
    }
    void QueryOrder(const TradeApi::QueryParams&) override {}
    void QueryTrade(const TradeApi::QueryParams&) override {}
    void QueryInstrument(const TradeApi::QueryParams&) override {}
    void QueryPosition(const TradeApi::QueryParams&) override {}
    void QueryAccount(const TradeApi::QueryParams&) override {}
    // Always reports itself opened, whatever Open or Close was called.
    bool IsOpened() override { return true; }
    void SetListener(TradeApi::TradeListener*) override {}
    const TradeApi::OpenParams& GetOpenParams() override { return Params; }
    const char* GetVersion(int) override { return ""; }
    int Next = 0;
    std::vector<TradeApi::Order> Seen;
    TradeApi::OpenParams Params;
};

// A market fake that ignores subscriptions and holders and always gives the same trading day.
class QuietMarket : public FTD::IProxiedMarket {
public:
    void Open(const TradeApi::OpenParams&) override {}
    void Close() override {}
    void Subscribe(const TradeApi::QueryParams&) override {}
    void Unsubscribe(const TradeApi::QueryParams&) override {}
    void ProxySubscribe(const TradeApi::QueryParams&, FTD::SubscriptionHolder) override {}
    void ProxyUnsubscribe(const TradeApi::QueryParams&, FTD::SubscriptionHolder) override {}
    void ReleaseHolder(FTD::SubscriptionHolder) override {}
    std::string ProxyTradingDay() override { return "20261211"; }
    bool IsOpened() override { return true; }
    void SetListener(TradeApi::MarketListener*) override {}
    const TradeApi::OpenParams& GetOpenParams() override { return Params; }
    const char* GetVersion(int) override { return ""; }
    TradeApi::OpenParams Params;
};

// One of these is picked independently for each field, so a package may carry fields that do not
// fit its TransID.
const uint16_t Fids[] = {
    FTD::Fid::ReqUserLogin,     FTD::Fid::Dissemination,           FTD::Fid::SettlementInfoConfirm,
    FTD::Fid::InputOrder,       FTD::Fid::InputOrderAction,        FTD::Fid::QryOrder,
    FTD::Fid::QryTrade,         FTD::Fid::QryInvestorPosition,     FTD::Fid::QryTradingAccount,
    FTD::Fid::QryInstrument,    FTD::Fid::QryInstrumentMarginRate, FTD::Fid::QryInstrumentCommissionRate,
    FTD::Fid::QryExecOrder,     FTD::Fid::SpecificInstrument,      FTD::Fid::ReqAuthenticate,
    FTD::Fid::UserLogout,       FTD::Fid::InputExecOrder,          FTD::Fid::QrySettlementInfo,
    FTD::Fid::InstrumentStatus,
};
const uint32_t TransIDs[] = {FTD::TransId::SubscribeRequest,      FTD::TransId::UnsubscribeRequest,
                             FTD::TransId::LoginRequest,          FTD::TransId::OrderInsertRequest,
                             FTD::TransId::LogoutRequest,         FTD::TransId::QryOrderRequest,
                             FTD::TransId::ExecOrderInsertRequest};

} // namespace

// The data is read as a sequence of actions until it runs out. Each action feeds raw or framed
// bytes to both sessions, or makes the trade session answer and push from the orders the fake
// recorded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    NullSession network;
    QuietTrade trade;
    QuietMarket market;
    FTD::TradeProxyShared shared;
    FTD::ProxyAccess access;
    FTD::FTDTradeSession tradeSession(&trade, &network, shared, access);
    FTD::FTDMarketSession marketSession(&market, &network, access);

    // Once the data is exhausted the provider returns defaults. Each choice of action still takes
    // a byte while any remain, so the loop ends.
    while (input.remaining_bytes() > 0) {
        // Out of six values, 0 sends raw bytes, 1 to 3 send a framed package and 4 or 5 run the
        // broadcast step.
        const int action = input.ConsumeIntegralInRange<int>(0, 5);
        if (action == 0) {
            // Raw bytes straight into both parsers.
            const auto chunk =
                input.ConsumeBytes<unsigned char>(input.ConsumeIntegralInRange<size_t>(0, 512));
            tradeSession.Feed(chunk.data(), chunk.size());
            marketSession.Feed(chunk.data(), chunk.size());
        } else if (action <= 3) {
            // A well-framed package whose fields are of the kinds the sessions act on.
            FTD::FTDPackage package;
            package.TransID = input.PickValueInArray(TransIDs);
            package.ReqID = input.ConsumeIntegral<uint32_t>();
            // One to four fields of up to 700 bytes each, fewer once the input runs short.
            const int fields = input.ConsumeIntegralInRange<int>(1, 4);
            for (int i = 0; i < fields; ++i) {
                const auto bytes =
                    input.ConsumeBytes<unsigned char>(input.ConsumeIntegralInRange<size_t>(0, 700));
                package.AddField(input.PickValueInArray(Fids), bytes.data(), uint32_t(bytes.size()));
            }
            package.Compress = input.ConsumeBool();
            // A package that fails to encode is simply not fed.
            if (package.Encode(true)) {
                tradeSession.Feed(package.Output.Data(), package.Output.Size());
                marketSession.Feed(package.Output.Data(), package.Output.Size());
            }
        } else {
            // Results the adapter would deliver, built from what the client asked.
            std::vector<TradeApi::Order> orders = trade.Seen;
            // Only this copy is changed: the last order may come back as an exercise even though
            // it was sent as an ordinary order, while trade.Seen keeps its kinds.
            if (!orders.empty() && input.ConsumeBool()) {
                orders.back().OrderKind = TradeApi::OrderKind::Exercise;
            }
            // Answers carry the filter they answer: the client's own, or another's.
            TradeApi::QueryParams filter;
            // Either no instrument filter or up to 40 arbitrary characters, which may not match
            // any order.
            filter.InstrumentID = input.ConsumeBool() ? "" : input.ConsumeRandomLengthString(40);
            tradeSession.AnswerOrders(orders, filter);
            for (const auto& order : trade.Seen) {
                // Every order recorded so far is pushed again on each broadcast step, together
                // with a refusal carrying an arbitrary code.
                tradeSession.PushOrderReturn(order, shared.Identities.Learn(order));
                tradeSession.PushRefusal(order, input.ConsumeIntegral<int>());
            }
            TradeApi::Instrument instrument;
            instrument.InstrumentID = input.ConsumeRandomLengthString(40);
            // An arbitrary double, extreme magnitudes included.
            instrument.VolumeMultiple = input.ConsumeFloatingPoint<double>();
            TradeApi::QueryParams instrumentFilter;
            // Either matches the answered instrument exactly or leaves the filter empty.
            instrumentFilter.InstrumentID = input.ConsumeBool() ? instrument.InstrumentID : "";
            tradeSession.AnswerInstruments({instrument}, instrumentFilter);
            // The kind covers the whole range 0 to QueryKindCount - 1, paired with an arbitrary
            // error code and text of up to 100 characters.
            tradeSession.AnswerQueryError(
                FTD::QueryKind(input.ConsumeIntegralInRange<int>(0, FTD::QueryKindCount - 1)), filter,
                input.ConsumeIntegral<int>(), input.ConsumeRandomLengthString(100));
            // A statement in parts, and an instrument's status, from bytes the front might send.
            FTD::SettlementInfoField part{};
            // At most sizeof Content bytes, fewer when the input runs out. The rest stays zero
            // from the initialisation, and the text may have no terminator.
            const auto content = input.ConsumeBytes<char>(sizeof part.Content);
            std::copy(content.begin(), content.end(), part.Content);
            TradeApi::QueryParams day;
            // Either empty or the same text that QuietMarket gives as its trading day.
            day.ProductID = input.ConsumeBool() ? "" : "20261211";
            // The same part twice, so the statement always arrives in two pieces.
            tradeSession.AnswerSettlement(day, {part, part});
            FTD::InstrumentStatusField status{};
            const auto statusBytes = input.ConsumeBytes<char>(sizeof status);
            // Arbitrary bytes over the whole record, with any bytes not supplied left at zero.
            std::copy(statusBytes.begin(), statusBytes.end(), reinterpret_cast<char*>(&status));
            tradeSession.PushInstrumentStatus(status);
            TradeApi::Tick tick;
            tick.UpdateTime = input.ConsumeRandomLengthString(16);
            tick.InstrumentID = input.ConsumeRandomLengthString(40);
            tick.LastVolume = input.ConsumeIntegral<int64_t>();
            FTD::FTDPackage push;
            push.TransID = FTD::TransId::DepthMarketDataPush;
            // The tick's arbitrary strings and volume go through the same conversion a real push
            // would use.
            push.AddRecord(FTD::Fid::DepthMarketData, FTD::DepthMarketDataLayout(),
                           FTD::DepthMarketDataFieldFrom(tick));
            if (push.Encode(true)) {
                // One bit chooses between sending the tick to the session outright and letting the
                // session check its own subscriptions first.
                if (input.ConsumeBool()) {
                    marketSession.SendTick(push.Output.Data(), push.Output.Size());
                } else {
                    marketSession.SendTickIfSubscribed(tick.InstrumentID, push.Output.Data(),
                                                       push.Output.Size());
                }
            }
        }
    }
    // Makes the result depend on every byte sent: it is 1 only when the wrapped sum is exactly
    // 0xFFFFFFFF, and 0 otherwise.
    return network.Checksum == 0xFFFFFFFFu ? 1 : 0;
}
