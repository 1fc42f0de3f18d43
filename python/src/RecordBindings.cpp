/*
 * Registers each TradeApi record as a Python class through the RecordClass builder. Every member
 * is given to it by its C++ name, enum-valued members with the Python enum that MakeEnums built,
 * and the password through SecretField. DefineRecords makes the enums once and passes them to each
 * definer that needs them. OpenParams differs from the rest: a Python OpenParams starts from
 * PythonOpenParams, and its Configs setter lays the given entries over those defaults rather than
 * over the current map.
 */
#include "RecordBindings.h"

#include "RecordClass.h"

#include "TradeApi/Account.h"
#include "TradeApi/ErrorInfo.h"
#include "TradeApi/Instrument.h"
#include "TradeApi/NotifyParams.h"
#include "TradeApi/OpenParams.h"
#include "TradeApi/Order.h"
#include "TradeApi/Position.h"
#include "TradeApi/QueryParams.h"
#include "TradeApi/Tick.h"
#include "TradeApi/TradeOrder.h"

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace Tesmora {
namespace Python {

using namespace TradeApi;
using ConfigMap = std::map<std::string, std::string>;

namespace {

using namespace Bindings;
// Expands a member name into the two arguments a field takes: its name as a string and a pointer
// to that member of whatever R is in scope. Each definer therefore aliases its record as R first;
// for example, MEMBER(LastPrice) in DefineTick becomes "LastPrice", &Tick::LastPrice.
#define MEMBER(name) #name, &R::name

// Plain fields only, so unlike most definers it needs no Enums argument.
void DefineMarginRate(py::module_& module) {
    using R = MarginRate;
    RecordClass<R>(module, "MarginRate", "Margin of a long and of a short position, by money and by volume.")
        .Field(MEMBER(LongRatioByMoney))
        .Field(MEMBER(LongRatioByVolume))
        .Field(MEMBER(ShortRatioByMoney))
        .Field(MEMBER(ShortRatioByVolume))
        .Finish();
}

// Status is the only enum field, bound to the InstrumentStatus enum; the Reserved members are
// registered like any other, so Python sees them too.
void DefineTick(py::module_& module, const Enums& enums) {
    using R = Tick;
    RecordClass<R>(module, "Tick", "One market-data snapshot; depth lists hold twenty levels, level 1 first.")
        .Field(MEMBER(InstrumentID))
        .Field(MEMBER(ExchangeID))
        .Field(MEMBER(ExchangeInstID))
        .Field(MEMBER(ReservedText1))
        .Field(MEMBER(TradingDay))
        .Field(MEMBER(UpdateTime))
        .Field(MEMBER(ReservedText2))
        .Field(MEMBER(Reserved8A))
        .Field(MEMBER(Reserved8B))
        .Field(MEMBER(ReservedInt1))
        .Field(MEMBER(ReservedInt2))
        .Field(MEMBER(PreClosePrice))
        .Field(MEMBER(PreSettlementPrice))
        .Field(MEMBER(PreOpenInterest))
        .Field(MEMBER(UpperLimitPrice))
        .Field(MEMBER(LowerLimitPrice))
        .Field(MEMBER(PreDelta))
        .Field(MEMBER(CurrDelta))
        .Field(MEMBER(LastPrice))
        .Field(MEMBER(LastVolume))
        .Field(MEMBER(BidPrice))
        .Field(MEMBER(BidVolume))
        .Field(MEMBER(AskPrice))
        .Field(MEMBER(AskVolume))
        .Field(MEMBER(AveragePrice))
        .Field(MEMBER(OpenPrice))
        .Field(MEMBER(HighestPrice))
        .Field(MEMBER(LowestPrice))
        .Field(MEMBER(Turnover))
        .Field(MEMBER(Volume))
        .Field(MEMBER(OpenInterest))
        .Field(MEMBER(ClosePrice))
        .Field(MEMBER(SettlementPrice))
        .Field(MEMBER(ReservedDouble1))
        .Field(MEMBER(ReservedInt64A))
        .Field(MEMBER(ReservedDouble2))
        .Field(MEMBER(ReservedInt64B))
        .Field(MEMBER(ReservedInt64C))
        .Field(MEMBER(ReservedInt64D))
        .Field(MEMBER(ReservedDoubles8))
        .Field(MEMBER(ReservedInt64E))
        .Field(MEMBER(ReservedInt64F))
        .Field(MEMBER(ReservedInt3))
        .Field(MEMBER(ActionDay))
        .EnumField(MEMBER(Status), enums.InstrumentStatus)
        .Finish();
}

// InstrumentName is among the texts FrontTextsToUtf8 converts, so an Instrument that came through
// a listener queue reaches this class as UTF-8. ProductType and OptionsType are its enum fields.
void DefineInstrument(py::module_& module, const Enums& enums) {
    using R = Instrument;
    RecordClass<R>(module, "Instrument",
                   "Static data of one instrument, with its commission and margin rates.")
        .Field(MEMBER(InstrumentID))
        .Field(MEMBER(ExchangeID))
        .Field(MEMBER(InstrumentName))
        .Field(MEMBER(ExchangeInstID))
        .Field(MEMBER(ProductID))
        .EnumField(MEMBER(ProductType), enums.ProductType)
        .Field(MEMBER(DeliveryYear))
        .Field(MEMBER(DeliveryMonth))
        .Field(MEMBER(CreateDate))
        .Field(MEMBER(OpenDate))
        .Field(MEMBER(ExpireDate))
        .Field(MEMBER(StartDelivDate))
        .Field(MEMBER(EndDelivDate))
        .Field(MEMBER(LastTick))
        .Field(MEMBER(MaxMarketOrderVolume))
        .Field(MEMBER(MinMarketOrderVolume))
        .Field(MEMBER(MaxLimitOrderVolume))
        .Field(MEMBER(MinLimitOrderVolume))
        .Field(MEMBER(VolumeMultiple))
        .Field(MEMBER(PriceTick))
        .Field(MEMBER(Reserved8A))
        .Field(MEMBER(IsTrading))
        .Field(MEMBER(MaxMarginSideAlgorithm))
        .Field(MEMBER(ReservedInt1))
        .Field(MEMBER(StrikePrice))
        .EnumField(MEMBER(OptionsType), enums.OptionsType)
        .Field(MEMBER(ReservedDouble1))
        .Field(MEMBER(ReservedInt2))
        .Field(MEMBER(ReservedInt3))
        .Field(MEMBER(Reserved8B))
        .Field(MEMBER(OpenRatioByMoney))
        .Field(MEMBER(CloseRatioByMoney))
        .Field(MEMBER(CloseTodayRatioByMoney))
        .Field(MEMBER(OpenRatioByVolume))
        .Field(MEMBER(CloseRatioByVolume))
        .Field(MEMBER(CloseTodayRatioByVolume))
        .Field(MEMBER(ReservedDoubles9))
        .Field(MEMBER(SpeculationMargin))
        .Field(MEMBER(ArbitrageMargin))
        .Field(MEMBER(HedgeMargin))
        .Field(MEMBER(Reserved8C))
        .Field(MEMBER(ReservedDoubles11))
        .Field(MEMBER(ReservedInt4))
        .Field(MEMBER(ReservedFlag1))
        .Field(MEMBER(ReservedInt5))
        .Field(MEMBER(ReservedInt6))
        .Field(MEMBER(Reserved8D))
        .Finish();
}

// Ten members go through enums, more than any other record here; OrderType is registered as a
// plain field. StatusMsg reaches Python already converted from GBK when the Order was queued.
void DefineOrder(py::module_& module, const Enums& enums) {
    using R = Order;
    RecordClass<R>(
        module, "Order",
        "An order or an option exercise order and its state; order_action writes the references it "
        "assigns back into it.")
        .Field(MEMBER(InvestorID))
        .Field(MEMBER(BrokerID))
        .Field(MEMBER(ExchangeID))
        .EnumField(MEMBER(OrderKind), enums.OrderKind)
        .Field(MEMBER(ReservedText1))
        .Field(MEMBER(InstrumentID))
        .Field(MEMBER(InsertTime))
        .Field(MEMBER(ReservedText2))
        .Field(MEMBER(TradingDay))
        .Field(MEMBER(ReservedText3))
        .Field(MEMBER(StatusMsg))
        .Field(MEMBER(OrderRef))
        .Field(MEMBER(OrderID))
        .Field(MEMBER(FrontID))
        .Field(MEMBER(SessionID))
        .Field(MEMBER(ReservedText4))
        .Field(MEMBER(ReservedText5))
        .Field(MEMBER(Price))
        .Field(MEMBER(Volume))
        .Field(MEMBER(NoTradedVolume))
        .EnumField(MEMBER(OrderStatus), enums.OrderStatus)
        .EnumField(MEMBER(Direction), enums.DirectionType)
        .EnumField(MEMBER(OpenCloseType), enums.OpenCloseType)
        .EnumField(MEMBER(PriceCond), enums.PriceCond)
        .EnumField(MEMBER(TimeCond), enums.TimeCond)
        .EnumField(MEMBER(VolumeCond), enums.VolumeCond)
        .EnumField(MEMBER(HedgeType), enums.HedgeType)
        .Field(MEMBER(OrderType))
        .EnumField(MEMBER(ActionType), enums.ActionType)
        .EnumField(MEMBER(ExecResult), enums.ExecResult)
        .Field(MEMBER(ReservedInt1))
        .Field(MEMBER(Reserved8))
        .Field(MEMBER(MinVolume))
        .Field(MEMBER(ReservedInt2))
        .Finish();
}

// Direction and OpenCloseType use the same DirectionType and OpenCloseType enums as Order, so both
// classes expose the same Python enum classes.
void DefineTradeOrder(py::module_& module, const Enums& enums) {
    using R = TradeOrder;
    RecordClass<R>(module, "TradeOrder", "One fill.")
        .Field(MEMBER(ExchangeID))
        .Field(MEMBER(ReservedText1))
        .Field(MEMBER(InstrumentID))
        .Field(MEMBER(TradeTime))
        .Field(MEMBER(TradingDay))
        .Field(MEMBER(ReservedText2))
        .Field(MEMBER(OrderID))
        .Field(MEMBER(TradeID))
        .Field(MEMBER(Price))
        .Field(MEMBER(Volume))
        .Field(MEMBER(Reserved8A))
        .EnumField(MEMBER(Direction), enums.DirectionType)
        .EnumField(MEMBER(OpenCloseType), enums.OpenCloseType)
        .Field(MEMBER(ReservedInt1))
        .Field(MEMBER(ReservedFlag1))
        .Field(MEMBER(Reserved8B))
        .Field(MEMBER(ReservedFlag2))
        .Finish();
}

// Direction uses the same DirectionType enum as Order and TradeOrder.
void DefinePosition(py::module_& module, const Enums& enums) {
    using R = Position;
    RecordClass<R>(module, "Position", "One position row as the front reports it.")
        .Field(MEMBER(InvestorID))
        .Field(MEMBER(BrokerID))
        .Field(MEMBER(ReservedText1))
        .Field(MEMBER(ReservedText2))
        .Field(MEMBER(InstrumentID))
        .Field(MEMBER(PreSettlementPrice))
        .Field(MEMBER(TodayVolume))
        .Field(MEMBER(YesterdayVolume))
        .EnumField(MEMBER(Direction), enums.DirectionType)
        .Field(MEMBER(Reserved8A))
        .Field(MEMBER(ReservedInt1))
        .Field(MEMBER(InitialYesterdayVolume))
        .Field(MEMBER(ReservedDouble1))
        .Field(MEMBER(Reserved8B))
        .Finish();
}

// No enum fields, hence no Enums argument.
void DefineAccount(py::module_& module) {
    using R = Account;
    RecordClass<R>(module, "Account", "Funds of the trading account.")
        .Field(MEMBER(ReservedText1))
        .Field(MEMBER(PreBalance))
        .Field(MEMBER(PreCredit))
        .Field(MEMBER(PreMortgage))
        .Field(MEMBER(Mortgage))
        .Field(MEMBER(Withdraw))
        .Field(MEMBER(Deposit))
        .Field(MEMBER(ReservedDouble1))
        .Field(MEMBER(CloseProfit))
        .Field(MEMBER(PositionProfit))
        .Field(MEMBER(Commission))
        .Field(MEMBER(Balance))
        .Field(MEMBER(CurrMargin))
        .Field(MEMBER(ReservedDouble2))
        .Field(MEMBER(DeliveryMargin))
        .Field(MEMBER(FrozenMargin))
        .Field(MEMBER(FrozenCommission))
        .Field(MEMBER(FrozenCash))
        .Field(MEMBER(ReservedDouble3))
        .Field(MEMBER(Available))
        .Field(MEMBER(ReservedText2))
        .Finish();
}

// The inner block lets R name ErrorInfo first and then NotifyParams within one function. ErrorInfo
// comes first because the errors in NotifyParams.Errors are the records whose ProviderMessage
// FrontTextsToUtf8 converts.
void DefineNotify(py::module_& module, const Enums& enums) {
    {
        using R = ErrorInfo;
        RecordClass<R>(module, "ErrorInfo",
                       "One error of a notification: a symbolic code and, for errors from the CTP API, the "
                       "provider's number and message.")
            .Field(MEMBER(Code))
            .Field(MEMBER(ProviderCode))
            .Field(MEMBER(ProviderMessage))
            .Finish();
    }
    using R = NotifyParams;
    // Type and Result are the members QueueNotify compares with the call in progress when it
    // decides whether to tag a failure.
    RecordClass<R>(module, "NotifyParams",
                   "An outcome: what it is about, success or failure, and the errors.")
        .EnumField(MEMBER(Type), enums.NotifyType)
        .EnumField(MEMBER(Result), enums.NotifyResult)
        .Field(MEMBER(Errors))
        .Finish();
}

// This is the record that OnSubscribed and OnUnsubscribed queue for the market listener.
void DefineQueryParams(py::module_& module) {
    using R = QueryParams;
    RecordClass<R>(module, "QueryParams",
                   "Selection of a query or a subscription; the adapters read ExchangeID and InstrumentID.")
        .Field(MEMBER(ReservedText1))
        .Field(MEMBER(ReservedText2))
        .Field(MEMBER(ExchangeID))
        .Field(MEMBER(ExchangeInstID))
        .Field(MEMBER(InstrumentID))
        .Field(MEMBER(ReservedInt1))
        .Field(MEMBER(ProductID))
        .Field(MEMBER(ReservedTexts))
        .Field(MEMBER(ReservedInt2))
        .Finish();
}

// Python programs get the query queue and UTF-8 texts unless they say
// otherwise: pacing queries by hand is what they should not have to do.
OpenParams PythonOpenParams() {
    OpenParams params;
    // The module converts front texts itself in FrontTextsToUtf8, so turning this off in Python
    // does not change what arrives as str.
    params.IsUTF8 = true;
    // Every Configs assignment below starts again from this map, so this entry is the one default
    // that a caller's dict is laid over.
    params.Configs["QueryQueue"] = "1";
    return params;
}

void DefineOpenParams(py::module_& module) {
    // The getter below returns a reference into the record under reference_internal, so
    // params.Configs['x'] = 'y' changes the record itself, and the map view keeps its OpenParams
    // alive while the view is held.
    py::bind_map<ConfigMap>(module, "Configs");
    using R = OpenParams;
    // The last argument is the function whose result a Python OpenParams starts from, as the class
    // docstring describes.
    RecordClass<R>(
        module, "OpenParams",
        "Everything open needs. In Python, Configs['QueryQueue'] is '1' unless set otherwise, and a "
        "Configs given or assigned is laid over that default. Front texts always arrive as str: the "
        "module converts them itself, whatever IsUTF8 says.",
        &PythonOpenParams)
        .Field(MEMBER(UserID))
        .SecretField(MEMBER(Password))
        .Field(MEMBER(HostAddress))
        .Field(MEMBER(BrokerID))
        .Field(MEMBER(HostProtocol))
        .Field(MEMBER(IsUTF8))
        .Field(MEMBER(AuxFlag))
        .Property("Configs",
                  py::cpp_function([](R& params) -> ConfigMap& { return params.Configs; },
                                   py::return_value_policy::reference_internal),
                  // What the caller gives is laid over the defaults, so that
                  // naming one entry keeps the query queue.
                  [](R& params, const py::object& entries) {
                      // This starts from the defaults, not from the record's current map.
                      // Assigning {'A': 'B'} therefore yields exactly {'QueryQueue': '1', 'A':
                      // 'B'}, and entries it does not name are dropped.
                      ConfigMap configs = PythonOpenParams().Configs;
                      // py::dict accepts any value Python's dict() would, including the bound
                      // Configs map; anything else raises before the record is touched.
                      for (const auto& entry : py::dict(entries)) {
                          // Keys and values must both cast to str. A caller's QueryQueue replaces
                          // the default, so {'QueryQueue': '0'} gives '0'.
                          configs[entry.first.cast<std::string>()] = entry.second.cast<std::string>();
                      }
                      // The assignment happens only after every entry has been cast, so a failed
                      // cast leaves params.Configs as it was.
                      params.Configs = std::move(configs);
                  })
        .Finish();
}

#undef MEMBER

} // namespace

// DefineModule calls this before the listener classes and adapters are defined, so every record
// type a callback or adapter method converts is already registered.
void DefineRecords(py::module_& module) {
    // The enums are made once and passed by reference, so every record's enum fields share the
    // same Python enum classes.
    const Enums enums = MakeEnums(module);
    DefineMarginRate(module);
    DefineTick(module, enums);
    DefineInstrument(module, enums);
    DefineOrder(module, enums);
    DefineTradeOrder(module, enums);
    DefinePosition(module, enums);
    DefineAccount(module);
    DefineNotify(module, enums);
    DefineQueryParams(module);
    // OpenParams comes last; it also registers the Configs map class that its property returns.
    DefineOpenParams(module);
}

} // namespace Python
} // namespace Tesmora
