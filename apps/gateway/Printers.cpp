/*
 * Turns the adapters' callbacks into console lines, metrics counts and NATS publications, and
 * turns notifications that mean the gateway cannot go on into a Verdict. TradePrinter and
 * MarketPrinter each hold a NotificationReader: every notification is first said on the console,
 * then read, which updates metrics, tells FrontWatch of connects, disconnects and opens, and may
 * fail the Verdict. Verdict is written from listener threads and polled by the main thread; its
 * first failure wins. MarketPrinter subscribes the configured instruments once, after the first
 * successful Open.
 */
#include "Printers.h"

#include "Console.h"

#include "TradeApi/ErrorCodes.h"
#include "TradeApi/TradeEnums.h"

#include <charconv>
#include <cstdlib>

using namespace Tesmora::TradeApi;

namespace Tesmora {
namespace Gateway {

namespace {

template <class Value> struct Named {
    Value Key;
    const char* Text;
};

// A linear search; the first entry with a matching key wins, and a key missing from the table
// yields "Unknown".
template <class Value, size_t N> const char* NameOf(const Named<Value> (&names)[N], Value key) {
    for (const Named<Value>& name : names) {
        if (name.Key == key) {
            return name.Text;
        }
    }
    return "Unknown";
}

const char* TypeName(int type) {
    static const Named<int> names[] = {
        {NotifyType::Error, "Error"},
        {NotifyType::Close, "Close"},
        {NotifyType::Connect, "Connect"},
        {NotifyType::Authenticate, "Authenticate"},
        {NotifyType::Login, "Login"},
        {NotifyType::Open, "Open"},
        {NotifyType::Logout, "Logout"},
        {NotifyType::Disconnect, "Disconnect"},
        {NotifyType::Subscribe, "Subscribe"},
        {NotifyType::Unsubscribe, "Unsubscribe"},
        {NotifyType::OrderAction, "OrderAction"},
        {NotifyType::QueryOrder, "QueryOrder"},
        {NotifyType::QueryTrade, "QueryTrade"},
        {NotifyType::QueryInstrument, "QueryInstrument"},
        {NotifyType::QueryPosition, "QueryPosition"},
        {NotifyType::QueryAccount, "QueryAccount"},
        {NotifyType::QueryMarginRate, "QueryMarginRate"},
        {NotifyType::QueryCommissionRate, "QueryCommissionRate"},
        {NotifyType::InstrumentStatus, "InstrumentStatus"},
    };
    return NameOf(names, type);
}

const char* StatusName(int status) {
    static const Named<int> names[] = {
        {InstrumentStatus::BeforeTrading, "BeforeTrading"},
        {InstrumentStatus::NoTrading, "NoTrading"},
        {InstrumentStatus::Continuous, "Continuous"},
        {InstrumentStatus::AuctionOrdering, "AuctionOrdering"},
        {InstrumentStatus::AuctionBalance, "AuctionBalance"},
        {InstrumentStatus::AuctionMatch, "AuctionMatch"},
        {InstrumentStatus::Closed, "Closed"},
    };
    return NameOf(names, status);
}

// Builds a line such as "trade Login Failed [code providerCode message]", appending one bracket
// per error and skipping empty provider parts; any result other than Success prints at Failure
// level.
void SayNotification(const char* side, const NotifyParams& params) {
    std::string line = std::string(side) + " " + TypeName(params.Type) +
                       (params.Result == NotifyResult::Success ? " Success" : " Failed");
    for (const ErrorInfo& error : params.Errors) {
        line += " [" + error.Code;
        if (!error.ProviderCode.empty()) {
            line += " " + error.ProviderCode;
        }
        if (!error.ProviderMessage.empty()) {
            line += " " + error.ProviderMessage;
        }
        line += "]";
    }
    Console::Say(line,
                 params.Result == NotifyResult::Success ? Console::Level::Info : Console::Level::Failure);
}

// Settings the adapter refuses before it starts its API: it will not try again.
bool RefusedSettings(const std::string& code) {
    // Each code is compared as a std::string against these C strings; any code outside the list is
    // not treated as refused settings.
    static const char* const codes[] = {ErrorCode::ErrProxyConfig,    ErrorCode::ErrHostAddress,
                                        ErrorCode::ErrBrokerID,       ErrorCode::ErrUserID,
                                        ErrorCode::ErrPassword,       ErrorCode::ErrCreateCacheDir,
                                        ErrorCode::ErrApiCreateFailed};
    for (const char* refused : codes) {
        if (code == refused) {
            return true;
        }
    }
    return false;
}

} // namespace

// Fail sets Code while holding the lock, and Why takes the same lock. A thread that sees
// ExitCode() != -1 and then calls Why therefore waits until Reason is written. The
// compare-exchange from -1 lets only the first call store its code and reason; later calls change
// nothing.
void Verdict::Fail(int exitCode, const std::string& why) {
    std::lock_guard<std::mutex> guard(WhyMutex);
    int expected = -1;
    if (Code.compare_exchange_strong(expected, exitCode)) {
        Reason = why;
    }
}

std::string Verdict::Why() const {
    std::lock_guard<std::mutex> guard(WhyMutex);
    return Reason;
}

void NotificationReader::Read(const NotifyParams& params) const {
    // Metrics see every notification, including successes, before any other step.
    Figures->OnNotify(Which, params);
    if (params.Type == NotifyType::Connect) {
        Watch->OnConnect();
    } else if (params.Type == NotifyType::Disconnect) {
        Watch->OnDisconnect();
    } else if (params.Type == NotifyType::Open && params.Result == NotifyResult::Success) {
        Watch->OnOpen();
    }
    // Only a failure that carries an error can end the gateway, and only its first error is
    // inspected.
    if (params.Result == NotifyResult::Success || params.Errors.empty()) {
        return;
    }
    const ErrorInfo& error = params.Errors[0];
    const std::string side(Side);
    // The socket check comes before RefusedSettings, so a busy port gets the hint naming PortKey
    // rather than the generic refusal.
    if (params.Type == NotifyType::Open && error.Code == ErrorCode::ErrSocket) {
        Ending->Fail(1, "the " + side + " proxy cannot listen on " + error.ProviderMessage +
                            "; is another gateway running on that port? Stop it, or choose another " +
                            PortKey);
    } else if (params.Type == NotifyType::Open && RefusedSettings(error.Code)) {
        Ending->Fail(1, "the " + side + " adapter refuses its settings: " + error.Code +
                            (error.ProviderMessage.empty() ? "" : " " + error.ProviderMessage) +
                            (error.Code == ErrorCode::ErrCreateCacheDir
                                 ? "; the cache folder must exist and be writable"
                                 : ""));
    } else if ((params.Type == NotifyType::Login || params.Type == NotifyType::Authenticate) &&
               !error.ProviderCode.empty()) {
        // Only a refusal with a provider code, which comes from the front, is fatal; a failed
        // login without one does not end the gateway here.
        Ending->Fail(1, "the " + side + " front refused the " +
                            (params.Type == NotifyType::Login ? "login" : "authentication") + " (" +
                            error.ProviderCode + " " + error.ProviderMessage + "); check the " + Account +
                            ", the password, and the app-id and auth-code the broker gave");
    }
}

// For InstrumentStatus, the first error's Code carries the instrument and its ProviderCode the
// status number; atoi reads an unparsable code as 0, which StatusName names from its table or as
// "Unknown".
void TradePrinter::OnNotify(const NotifyParams& params) {
    // A status change, not a failure, whatever result the adapter gives it.
    if (params.Type == NotifyType::InstrumentStatus) {
        if (!params.Errors.empty()) {
            const ErrorInfo& entry = params.Errors[0];
            const std::string status = StatusName(std::atoi(entry.ProviderCode.c_str()));
            // operator[] inserts an empty string the first time an instrument appears, and
            // StatusName never returns empty, so the first status is always said.
            std::string& said = InstrumentStatuses[entry.Code];
            if (said != status) {
                said = status;
                Console::Say("trade instrument " + entry.Code + " " + status);
            }
        }
        return;
    }
    SayNotification("trade", params);
    Reader.Read(params);
}

// Order updates go to metrics, to NATS when configured, and then to the console.
void TradePrinter::OnOrderUpdate(const Order& order) {
    Reader.Figures->OnOrder(order);
    if (Nats != nullptr) {
        Nats->PublishOrder(order);
    }
    // Traded volume is Volume minus NoTradedVolume: 5 lots with 2 untraded prints "traded=3/5".
    Console::Say("trade order " + order.InstrumentID + " " + order.OrderRef +
                 " status=" + std::to_string(int(order.OrderStatus)) +
                 " traded=" + std::to_string(static_cast<long long>(order.Volume - order.NoTradedVolume)) +
                 "/" + std::to_string(static_cast<long long>(order.Volume)) + " " + order.StatusMsg);
}

void TradePrinter::OnTradeOrderUpdate(const TradeOrder& trade) {
    Reader.Figures->OnFill();
    if (Nats != nullptr) {
        Nats->PublishFill(trade);
    }
    // Room for any double in fixed notation: 309 digits, sign, point, two decimals.
    char price[320];
    // Prints exactly two decimals, so 3512.5 becomes "3512.50"; printed.ptr marks the end, so no
    // terminating NUL is needed.
    const std::to_chars_result printed =
        std::to_chars(price, price + sizeof price, trade.Price, std::chars_format::fixed, 2);
    Console::Say("trade fill " + trade.InstrumentID + " " + trade.TradeID + " " +
                 std::to_string(static_cast<long long>(trade.Volume)) + "@" +
                 std::string(price, printed.ptr));
}

void MarketPrinter::OnNotify(const NotifyParams& params) {
    SayNotification("market", params);
    Reader.Read(params);
    // Subscriptions made after each Open are kept by the adapter across reconnections.
    if (params.Type == NotifyType::Open && params.Result == NotifyResult::Success &&
        !Subscribed.exchange(true)) {
        for (const std::string& instrument : Subscriptions) {
            QueryParams query;
            query.InstrumentID = instrument;
            // Market is read through a reference that must be set before the adapter opens.
            Market->Subscribe(query);
        }
    }
}

void MarketPrinter::OnSubscribed(const QueryParams& params) {
    Console::Say("market subscribed " + params.InstrumentID);
}

// Ticks are counted and published but never printed, unlike orders and fills.
void MarketPrinter::OnTick(const Tick& tick) {
    Reader.Figures->OnTick();
    if (Nats != nullptr) {
        Nats->Publish(tick);
    }
}

} // namespace Gateway
} // namespace Tesmora
