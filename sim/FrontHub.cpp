/*
 * Runs a simulated front. It holds the trade and market-data connections, drives the exchange from
 * a clock, and fans the exchange's output out to clients. Tick is the heartbeat: it follows the
 * trading phase from the hours table, steps the market in continuous trading, sends each quote to
 * its subscribers, and settles once the clock passes the settlement second. The exchange calls
 * back OnOrder, OnTrade and OnExecOrder while Mutex is held, and each of those pushes to every
 * session of the owning investor. Settle closes the day and then drops every connection outside
 * the lock.
 */
#include "sim/FrontHub.h"

#include "sim/MarketConnection.h"
#include "sim/TradeConnection.h"

#include "FTD/CTPFields.h"
#include "FTD/FTDPackage.h"
#include "FTD/TransIds.h"
#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"
#include "sim/Clock.h"
#include "sim/Trace.h"

#include <algorithm>
#include <cstring>

namespace Tesmora {
namespace Sim {

using namespace FTD;

namespace {

// Whether the clock passed `target` going from `from` to `to`, across midnight too.
bool Passes(int from, int to, int target) {
    const int day = TradingHours::SecondsPerDay;
    // Both distances are taken forward modulo a day, so a move across midnight stays small: going
    // from D-10 to 5 moves 15 seconds, and a target of 0 lies 10 ahead, so it is passed.
    const int moved = (to - from + day) % day;
    const int ahead = (target - from + day) % day;
    // A target equal to from is not passed, because ahead is 0, while a target equal to to is
    // passed. So a target hit exactly by a tick counts at that tick and not again at the next one.
    // When from equals to, nothing passes.
    return ahead > 0 && ahead <= moved;
}

} // namespace

FrontHub::FrontHub(const SimConfig& config)
    : Trading(config, *this), Hours(config.TradingSpans), TimeOfDay(config.TimeOfDay),
      SettleAt(config.SettleAt) {
    // The exchange starts in the phase the clock gives now, rather than waiting for the first
    // Tick.
    Trading.SetPhase(Hours.PhaseAt(SecondOfDay()));
}

int FrontHub::SecondOfDay() const {
    // An injected time-of-day function, when set, replaces the wall clock.
    return TimeOfDay ? TimeOfDay() : Sim::SecondOfDay();
}

FrontHub::~FrontHub() = default;

void FrontHub::AddTrader(const std::shared_ptr<TradeConnection>& connection) {
    std::lock_guard<std::mutex> guard(Mutex);
    Traders.push_back(connection);
}

void FrontHub::RemoveTrader(const TradeConnection* connection) {
    std::lock_guard<std::mutex> guard(Mutex);
    // Entries are matched by address, and erase-remove drops every entry held for that connection.
    Traders.erase(std::remove_if(Traders.begin(), Traders.end(),
                                 [connection](const auto& entry) { return entry.get() == connection; }),
                  Traders.end());
}

void FrontHub::AddListener(const std::shared_ptr<MarketConnection>& connection) {
    std::lock_guard<std::mutex> guard(Mutex);
    Listeners.push_back(connection);
}

void FrontHub::RemoveListener(const MarketConnection* connection) {
    std::lock_guard<std::mutex> guard(Mutex);
    Listeners.erase(std::remove_if(Listeners.begin(), Listeners.end(),
                                   [connection](const auto& entry) { return entry.get() == connection; }),
                    Listeners.end());
}

size_t FrontHub::SubscriberCount(const std::string& instrumentID) {
    std::lock_guard<std::mutex> guard(Mutex);
    size_t count = 0;
    for (const auto& listener : Listeners) {
        count += listener->IsSubscribed(instrumentID.c_str());
    }
    return count;
}

bool FrontHub::AnySubscription() const {
    for (const auto& listener : Listeners) {
        // Checks each listener against each instrument the exchange lists and stops at the first
        // subscription found; subscriptions to other instruments do not count.
        for (size_t index = 0; index < Trading.InstrumentCount(); ++index) {
            if (listener->IsSubscribed(Trading.QuoteAt(index).InstrumentID)) {
                return true;
            }
        }
    }
    return false;
}

void FrontHub::FollowClock() {
    const char phase = Hours.PhaseAt(SecondOfDay());
    // Statuses go out only when the phase changes, so ticks within one phase push nothing.
    if (phase != Trading.Phase()) {
        Trading.SetPhase(phase);
        PushStatusToAll(phase);
    }
}

void FrontHub::PushStatusToAll(char phase) {
    // Any phase other than continuous or before trading is logged as closed.
    Trace("trading phase: %s", phase == FTD::WireCode::IS_Continous       ? "continuous"
                               : phase == FTD::WireCode::IS_BeforeTrading ? "before trading"
                                                                          : "closed");
    for (const auto& trader : Traders) {
        // Traders not yet logged in are skipped.
        if (trader->IsLoggedIn()) {
            PushStatus(*trader);
        }
    }
}

void FrontHub::PushStatus(TradeConnection& trader) {
    // One timestamp serves every instrument's record, so all statuses of one push share an entry
    // time.
    const std::string now = Now().Time;
    for (size_t index = 0; index < Trading.InstrumentCount(); ++index) {
        const FTD::DepthMarketDataField& quote = Trading.QuoteAt(index);
        FTD::InstrumentStatusField status{};
        std::memcpy(status.ExchangeID, quote.ExchangeID, sizeof status.ExchangeID);
        std::memcpy(status.ExchangeInstID, quote.ExchangeInstID, sizeof status.ExchangeInstID);
        std::memcpy(status.InstrumentID, quote.InstrumentID, sizeof status.InstrumentID);
        // Every instrument reports the exchange's single current phase.
        status.InstrumentStatus = Trading.Phase();
        status.TradingSegmentSN = 1;
        Utils::CopyText(status.EnterTime, now);
        status.EnterReason = '1'; // automatic
        trader.Push(TransId::InstrumentStatusReturn, Fid::InstrumentStatus, InstrumentStatusLayout(), status,
                    Series::PublicFlow);
    }
}

void FrontHub::Settle() {
    std::vector<std::shared_ptr<ClientConnection>> connections;
    {
        std::lock_guard<std::mutex> guard(Mutex);
        // The close is announced before settling, so logged-in traders see their instruments
        // closed. When the phase is already closed, nothing is sent again.
        if (Trading.Phase() != FTD::WireCode::IS_Closed) {
            Trading.SetPhase(FTD::WireCode::IS_Closed);
            PushStatusToAll(FTD::WireCode::IS_Closed);
        }
        Trading.Settle();
        // After settling, the phase follows the clock again, as it would on the next Tick.
        Trading.SetPhase(Hours.PhaseAt(SecondOfDay()));
        // The copied shared pointers keep each connection alive through the loop below, even when
        // its close handler removes it from Traders or Listeners.
        connections.assign(Traders.begin(), Traders.end());
        connections.insert(connections.end(), Listeners.begin(), Listeners.end());
    }
    // Ending a connection runs its close handler, which takes Mutex.
    for (const auto& connection : connections) {
        connection->Disconnect();
    }
}

void FrontHub::Tick() {
    bool settle = false;
    {
        std::lock_guard<std::mutex> guard(Mutex);
        const int second = SecondOfDay();
        // There is no settlement on the first tick, while LastSecond is still -1, nor when
        // SettleAt is -1. Otherwise it settles on the one tick whose move passes SettleAt.
        settle = SettleAt >= 0 && LastSecond >= 0 && Passes(LastSecond, second, SettleAt);
        LastSecond = second;
        FollowClock();
        // A replay on the timer begins with its first subscriber, so a strategy
        // started after the front still sees it from the start. The market
        // stands still outside trading.
        if (Trading.Phase() == FTD::WireCode::IS_Continous &&
            !(Trading.ReplayWaiting() && !AnySubscription())) {
            Step();
        }
    }
    // Settle runs after the lock is released because it takes Mutex itself, and one thread cannot
    // lock a std::mutex twice.
    if (settle) {
        Settle();
    }
}

void FrontHub::Step() {
    FTDPackage package;
    // Trading.Tick calls the lambda with instrument indexes, and each quote is read from QuoteAt
    // at that moment. The one package is reused across instruments and cleared before each
    // encoding.
    Trading.Tick(Now(), [&](size_t index) {
        const FTD::DepthMarketDataField& quote = Trading.QuoteAt(index);
        bool encoded = false;
        for (const auto& listener : Listeners) {
            if (!listener->IsSubscribed(quote.InstrumentID)) {
                continue;
            }
            // Encoded once, for the first subscriber; the others get the same bytes.
            if (!encoded) {
                package.Output.Clear();
                package.Series = Series::Session;
                package.TransID = TransId::DepthMarketDataPush;
                package.AddRecord(Fid::DepthMarketData, DepthMarketDataLayout(), quote);
                encoded = package.Encode(true);
                if (!encoded) {
                    // A quote that fails to encode is sent to no one. The return leaves only this
                    // instrument's callback, so later instruments are still tried.
                    return;
                }
            }
            listener->SendBytes(package.Output.Data(), package.Output.Size());
        }
    });
}

// A private-flow return goes to every session of the investor it belongs to.
template <class Record>
void FrontHub::PushToInvestor(uint32_t transID, uint16_t fid, const FTD::FieldLayout<Record>& layout,
                              const Record& record) {
    for (const auto& trader : Traders) {
        // The match is on broker and investor rather than on session, so every logged-in session
        // of that investor gets the record.
        if (trader->IsLoggedInAs(record.BrokerID, record.InvestorID)) {
            trader->Push(transID, fid, layout, record);
        }
    }
}

void FrontHub::OnOrder(const FTD::OrderField& order) {
    // Called by the exchange with Mutex held, so every push is made before the call returns to the
    // exchange.
    PushToInvestor(TransId::OrderReturn, Fid::Order, OrderLayout(), order);
}

void FrontHub::OnExecOrder(const FTD::ExecOrderField& execOrder) {
    PushToInvestor(TransId::ExecOrderReturn, Fid::ExecOrder, ExecOrderLayout(), execOrder);
}

void FrontHub::OnTrade(const FTD::TradeField& trade) {
    PushToInvestor(TransId::TradeReturn, Fid::Trade, TradeLayout(), trade);
}

} // namespace Sim
} // namespace Tesmora
