#include "RecordBindings.h"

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

// Texts cross as str. A byte sequence that is not UTF-8 (a front's text the
// adapter could not convert) becomes U+FFFD rather than an exception in the
// middle of a callback.
py::str Text(const std::string& text) {
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (decoded == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(decoded);
}

py::object Item(const std::string& text) {
    return Text(text);
}
template <typename Value> py::object Item(const Value& value) {
    return py::cast(value);
}

// A member as __repr__ shows it; empty for a member that is not set.
std::string Shown(const std::string& text) {
    return text.empty() ? std::string() : std::string(py::repr(Text(text)));
}
std::string Shown(double value) {
    return UnsetDouble(value) ? std::string() : std::string(py::repr(py::float_(value)));
}
std::string Shown(int64_t value) {
    return value == UnsetInt64 ? std::string() : std::to_string(value);
}
std::string Shown(int32_t value) {
    return value == UnsetInt32 ? std::string() : std::to_string(value);
}
std::string Shown(bool value) {
    return value ? "True" : "False";
}
template <typename Value> std::string Shown(const std::vector<Value>& values) {
    return values.empty() ? std::string() : std::string(py::repr(py::cast(values)));
}
// Depth and other arrays: the leading levels that are set.
template <typename Value, size_t N> std::string Shown(const Value (&values)[N]) {
    std::string text;
    for (const Value& value : values) {
        const std::string item = Shown(value);
        if (item.empty()) {
            break;
        }
        text += text.empty() ? "[" : ", ";
        text += item;
    }
    return text.empty() ? text : text + "]";
}
// A nested record: shown unless nothing of it is set.
template <typename Record> std::string Shown(const Record& record) {
    const std::string text = py::repr(py::cast(record));
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "()") == 0 ? std::string() : text;
}

// An enumeration of the records as a Python enum.IntEnum class, with the
// map from numbers to members that the record properties look up.
struct EnumClass {
    py::object Type;
    py::dict Members;

    // The member for a known number, the plain number otherwise (an unset
    // OptionsType, a number a newer front sends).
    py::object Of(int32_t value) const {
        py::int_ number(value);
        PyObject* member = PyDict_GetItem(Members.ptr(), number.ptr());
        return member == nullptr ? py::object(number) : py::reinterpret_borrow<py::object>(member);
    }

    // "DirectionType.Buy" (str() of an IntEnum member is its number), or the number.
    std::string Shown(int32_t value) const {
        PyObject* member = PyDict_GetItem(Members.ptr(), py::int_(value).ptr());
        return member == nullptr ? std::to_string(value)
                                 : std::string(py::str(Type.attr("__name__"))) + "." +
                                       std::string(py::str(py::handle(member).attr("name")));
    }
};

using EnumMembers = std::vector<std::pair<const char*, int32_t>>;

EnumClass MakeEnum(py::module_& module, const char* name, const EnumMembers& members) {
    py::list pairs;
    for (const auto& member : members) {
        pairs.append(py::make_tuple(member.first, member.second));
    }
    py::object type =
        py::module_::import("enum").attr("IntEnum")(name, pairs, py::arg("module") = module.attr("__name__"));
    module.attr(name) = type;
    return EnumClass{type, type.attr("_value2member_map_")};
}

// The enumerations of the records, each an enum.IntEnum of the module.
struct Enums {
    EnumClass DirectionType;
    EnumClass OpenCloseType;
    EnumClass PriceCond;
    EnumClass TimeCond;
    EnumClass VolumeCond;
    EnumClass HedgeType;
    EnumClass OrderStatus;
    EnumClass ActionType;
    EnumClass OrderKind;
    EnumClass ExecResult;
    EnumClass ProductType;
    EnumClass OptionsType;
    EnumClass InstrumentStatus;
    EnumClass NotifyType;
    EnumClass NotifyResult;
};

Enums MakeEnums(py::module_& module) {
    Enums enums;
    enums.DirectionType =
        MakeEnum(module, "DirectionType", {{"Buy", DirectionType::Buy}, {"Sell", DirectionType::Sell}});
    enums.OpenCloseType = MakeEnum(module, "OpenCloseType",
                                   {{"Open", OpenCloseType::Open},
                                    {"Close", OpenCloseType::Close},
                                    {"ForceClose", OpenCloseType::ForceClose},
                                    {"CloseToday", OpenCloseType::CloseToday},
                                    {"CloseYesterday", OpenCloseType::CloseYesterday},
                                    {"LocalForceClose", OpenCloseType::LocalForceClose},
                                    {"ForceOff", OpenCloseType::ForceOff}});
    enums.PriceCond =
        MakeEnum(module, "PriceCond",
                 {{"MarketPrice", PriceCond::MarketPrice}, {"LimitPrice", PriceCond::LimitPrice}});
    enums.TimeCond = MakeEnum(module, "TimeCond",
                              {{"IOC", TimeCond::IOC},
                               {"GFD", TimeCond::GFD},
                               {"GFS", TimeCond::GFS},
                               {"GTD", TimeCond::GTD},
                               {"GTC", TimeCond::GTC},
                               {"GFA", TimeCond::GFA}});
    enums.VolumeCond = MakeEnum(module, "VolumeCond",
                                {{"AnyVolume", VolumeCond::AnyVolume},
                                 {"MinimumVolume", VolumeCond::MinimumVolume},
                                 {"AllVolume", VolumeCond::AllVolume}});
    enums.HedgeType = MakeEnum(module, "HedgeType",
                               {{"Speculation", HedgeType::Speculation},
                                {"Arbitrage", HedgeType::Arbitrage},
                                {"Hedge", HedgeType::Hedge},
                                {"MarketMaker", HedgeType::MarketMaker}});
    enums.OrderStatus = MakeEnum(module, "OrderStatus",
                                 {{"Rejected", OrderStatus::Rejected},
                                  {"AllTraded", OrderStatus::AllTraded},
                                  {"PartTradedQueueing", OrderStatus::PartTradedQueueing},
                                  {"PartTradedNotQueueing", OrderStatus::PartTradedNotQueueing},
                                  {"NoTradeQueueing", OrderStatus::NoTradeQueueing},
                                  {"NoTradeNotQueueing", OrderStatus::NoTradeNotQueueing},
                                  {"Canceled", OrderStatus::Canceled},
                                  {"NotTouched", OrderStatus::NotTouched},
                                  {"Touched", OrderStatus::Touched},
                                  {"Unknown", OrderStatus::Unknown}});
    enums.ActionType = MakeEnum(
        module, "ActionType",
        {{"Insert", ActionType::Insert}, {"Modify", ActionType::Modify}, {"Cancel", ActionType::Cancel}});
    enums.OrderKind =
        MakeEnum(module, "OrderKind", {{"Normal", OrderKind::Normal}, {"Exercise", OrderKind::Exercise}});
    enums.ExecResult = MakeEnum(module, "ExecResult",
                                {{"NoExec", ExecResult::NoExec},
                                 {"Canceled", ExecResult::Canceled},
                                 {"OK", ExecResult::OK},
                                 {"NoPosition", ExecResult::NoPosition},
                                 {"NoDeposit", ExecResult::NoDeposit},
                                 {"NoParticipant", ExecResult::NoParticipant},
                                 {"NoClient", ExecResult::NoClient},
                                 {"NoInstrument", ExecResult::NoInstrument},
                                 {"NoRight", ExecResult::NoRight},
                                 {"InvalidVolume", ExecResult::InvalidVolume},
                                 {"NoEnoughHistoryTrade", ExecResult::NoEnoughHistoryTrade},
                                 {"Unknown", ExecResult::Unknown}});
    enums.ProductType = MakeEnum(module, "ProductType",
                                 {{"Futures", ProductType::Futures}, {"Options", ProductType::Options}});
    enums.OptionsType =
        MakeEnum(module, "OptionsType", {{"Call", OptionsType::Call}, {"Put", OptionsType::Put}});
    enums.InstrumentStatus = MakeEnum(module, "InstrumentStatus",
                                      {{"BeforeTrading", InstrumentStatus::BeforeTrading},
                                       {"NoTrading", InstrumentStatus::NoTrading},
                                       {"Continuous", InstrumentStatus::Continuous},
                                       {"AuctionOrdering", InstrumentStatus::AuctionOrdering},
                                       {"AuctionBalance", InstrumentStatus::AuctionBalance},
                                       {"AuctionMatch", InstrumentStatus::AuctionMatch},
                                       {"Closed", InstrumentStatus::Closed},
                                       {"Unknown", InstrumentStatus::Unknown}});
    enums.NotifyType = MakeEnum(module, "NotifyType",
                                {{"Error", NotifyType::Error},
                                 {"Close", NotifyType::Close},
                                 {"Connect", NotifyType::Connect},
                                 {"Authenticate", NotifyType::Authenticate},
                                 {"Login", NotifyType::Login},
                                 {"Open", NotifyType::Open},
                                 {"Logout", NotifyType::Logout},
                                 {"Disconnect", NotifyType::Disconnect},
                                 {"Subscribe", NotifyType::Subscribe},
                                 {"Unsubscribe", NotifyType::Unsubscribe},
                                 {"OrderAction", NotifyType::OrderAction},
                                 {"QueryOrder", NotifyType::QueryOrder},
                                 {"QueryTrade", NotifyType::QueryTrade},
                                 {"QueryInstrument", NotifyType::QueryInstrument},
                                 {"QueryPosition", NotifyType::QueryPosition},
                                 {"QueryAccount", NotifyType::QueryAccount},
                                 {"QueryMarginRate", NotifyType::QueryMarginRate},
                                 {"QueryCommissionRate", NotifyType::QueryCommissionRate},
                                 {"InstrumentStatus", NotifyType::InstrumentStatus}});
    enums.NotifyResult = MakeEnum(module, "NotifyResult",
                                  {{"Success", NotifyResult::Success}, {"Failed", NotifyResult::Failed}});
    return enums;
}

// One record's Python class: a property per member under the member's name,
// keyword construction, copying and a __repr__ of the members that are set
// (the Reserved ones left out).
template <typename Record> class RecordClass {
public:
    RecordClass(
        py::module_& module, const char* name, const char* doc, Record (*make)() = [] { return Record(); })
        : class_(module, name, doc), name_(name), make_(make) {}

    template <typename Value> RecordClass& Field(const char* name, Value Record::*member) {
        class_.def_readwrite(name, member);
        return Show(name, [member](const Record& record) { return Shown(record.*member); });
    }

    RecordClass& Field(const char* name, std::string Record::*member) {
        class_.def_property(
            name, [member](const Record& record) { return Text(record.*member); },
            [member](Record& record, std::string text) { record.*member = std::move(text); });
        return Show(name, [member](const Record& record) { return Shown(record.*member); });
    }

    template <typename Value, size_t N> RecordClass& Field(const char* name, Value (Record::*member)[N]) {
        class_.def_property(
            name,
            // A tuple: writing one level of a copy would be lost without a word.
            [member](const Record& record) {
                py::tuple items(N);
                for (size_t i = 0; i < N; ++i) {
                    items[i] = Item((record.*member)[i]);
                }
                return items;
            },
            [member, name](Record& record, const py::sequence& items) {
                if (items.size() != N) {
                    throw py::value_error(std::string(name) + " takes " + std::to_string(N) + " items");
                }
                for (size_t i = 0; i < N; ++i) {
                    (record.*member)[i] = items[i].template cast<Value>();
                }
            });
        return Show(name, [member](const Record& record) { return Shown(record.*member); });
    }

    RecordClass& EnumField(const char* name, int32_t Record::*member, const EnumClass& type) {
        class_.def_property(
            name, [member, type](const Record& record) { return type.Of(record.*member); },
            [member, name](Record& record, const py::object& value) {
                // An int or a member; int() would also take "3" and 3.7.
                if (!py::isinstance<py::int_>(value)) {
                    throw py::type_error(std::string(name) +
                                         " takes a member of its enumeration or an int, not " +
                                         std::string(py::str(value.get_type().attr("__name__"))));
                }
                record.*member = value.cast<int32_t>();
            });
        return Show(name, [member, type](const Record& record) {
            return record.*member == UnsetInt32 ? std::string() : type.Shown(record.*member);
        });
    }

    // A member __repr__ must not print.
    RecordClass& SecretField(const char* name, std::string Record::*member) {
        class_.def_readwrite(name, member);
        return Show(name, [member](const Record& record) { return (record.*member).empty() ? "" : "'***'"; });
    }

    template <typename Getter, typename Setter>
    RecordClass& Property(const char* name, Getter getter, Setter setter) {
        class_.def_property(name, getter, setter);
        return *this;
    }

    void Finish() {
        class_.def(py::init([make = make_](const py::kwargs& members) {
            // Through the Python object, so a misspelt member is an AttributeError.
            py::object record = py::cast(make(), py::return_value_policy::move);
            for (const auto& member : members) {
                py::setattr(record, member.first, member.second);
            }
            return record.cast<Record>();
        }));
        class_.def("__copy__", [](const Record& record) { return Record(record); });
        class_.def("__deepcopy__", [](const Record& record, const py::dict&) { return Record(record); });
        class_.def("__repr__", [name = name_, shown = shown_](const Record& record) {
            std::string text = name + "(";
            bool first = true;
            for (const auto& member : shown) {
                const std::string value = member.second(record);
                if (value.empty()) {
                    continue;
                }
                text += first ? "" : ", ";
                text += member.first;
                text += "=";
                text += value;
                first = false;
            }
            return text + ")";
        });
    }

private:
    RecordClass& Show(const char* name, std::function<std::string(const Record&)> show) {
        if (std::strncmp(name, "Reserved", 8) != 0) {
            shown_.emplace_back(name, std::move(show));
        }
        return *this;
    }

    py::class_<Record> class_;
    std::string name_;
    Record (*make_)();
    std::vector<std::pair<std::string, std::function<std::string(const Record&)>>> shown_;
};

#define MEMBER(name) #name, &R::name

void DefineMarginRate(py::module_& module) {
    using R = MarginRate;
    RecordClass<R>(module, "MarginRate", "Margin of a long and of a short position, by money and by volume.")
        .Field(MEMBER(LongRatioByMoney))
        .Field(MEMBER(LongRatioByVolume))
        .Field(MEMBER(ShortRatioByMoney))
        .Field(MEMBER(ShortRatioByVolume))
        .Finish();
}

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
    RecordClass<R>(module, "NotifyParams",
                   "An outcome: what it is about, success or failure, and the errors.")
        .EnumField(MEMBER(Type), enums.NotifyType)
        .EnumField(MEMBER(Result), enums.NotifyResult)
        .Field(MEMBER(Errors))
        .Finish();
}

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
    params.IsUTF8 = true;
    params.Configs["QueryQueue"] = "1";
    return params;
}

void DefineOpenParams(py::module_& module) {
    py::bind_map<ConfigMap>(module, "Configs");
    using R = OpenParams;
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
                      ConfigMap configs = PythonOpenParams().Configs;
                      for (const auto& entry : py::dict(entries)) {
                          configs[entry.first.cast<std::string>()] = entry.second.cast<std::string>();
                      }
                      params.Configs = std::move(configs);
                  })
        .Finish();
}

#undef MEMBER

} // namespace

void DefineRecords(py::module_& module) {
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
    DefineOpenParams(module);
}

} // namespace Python
} // namespace Tesmora
