/*
 * Builds each enumeration of the records as an enum.IntEnum class at run time, stores it as an
 * attribute of the given module, and returns the class together with its map from values to
 * members, which the record properties use to turn numbers into members. MakeEnum does this for
 * one enumeration from a list of name and number pairs. MakeEnums calls it once per enumeration
 * and gathers the results in an Enums.
 */
#include "RecordEnums.h"

#include "TradeApi/NotifyParams.h"
#include "TradeApi/TradeEnums.h"

#include <utility>
#include <vector>

namespace py = pybind11;

namespace Tesmora {
namespace Python {

using namespace TradeApi;

namespace {

using EnumMembers = std::vector<std::pair<const char*, int32_t>>;

// Members keep the order of the list, and Python iterates them in that order. If two names share
// one number, the second becomes an alias, so a lookup by that number gives the first name. If a
// name is listed twice, enum raises TypeError, which reaches the caller as a Python error.
EnumClass MakeEnum(py::module_& module, const char* name, const EnumMembers& members) {
    py::list pairs;
    for (const auto& member : members) {
        pairs.append(py::make_tuple(member.first, member.second));
    }
    // The module keyword sets __module__ on the new class. Without it, enum guesses the module
    // from the calling frame, and when the call comes from C++ that frame need not belong to this
    // module.
    py::object type =
        py::module_::import("enum").attr("IntEnum")(name, pairs, py::arg("module") = module.attr("__name__"));
    // Pickle finds a member's class under the name given to IntEnum, so the attribute name set
    // here must match it, and it does because both use name.
    module.attr(name) = type;
    // _value2member_map_ is the dict in which enum keeps each value's canonical member.
    // EnumClass::Of and EnumClass::Shown look numbers up in it directly, so a number missing from
    // it comes back as a plain int or as digits.
    return EnumClass{type, type.attr("_value2member_map_")};
}

} // namespace

// Each call makes new classes. Calling it again on the same module replaces the module attributes,
// while an Enums from the earlier call still holds the older classes.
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
    // OrderStatus, ExecResult and InstrumentStatus each have their own Unknown member, and
    // OpenCloseType and NotifyType each have a Close. They are separate classes, so the repeated
    // names do not clash.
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
    // IntEnum members are ints, so EnumField's setter in RecordClass accepts a member of this
    // class, a member of any other enumeration, or a bare int, without checking which class it
    // comes from.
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
    // Requests::Answer compares a notification's Type with these constants. Close fails every
    // pending request, and a type numbered from QueryOrder to QueryAccount parks its future until
    // the records callback arrives.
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
    // Requests::Answer treats only Failed as a failure, so any other Result number, whether listed
    // here or not, counts as success.
    enums.NotifyResult = MakeEnum(module, "NotifyResult",
                                  {{"Success", NotifyResult::Success}, {"Failed", NotifyResult::Failed}});
    return enums;
}

} // namespace Python
} // namespace Tesmora
