#pragma once

// The small rules the exchange's files share: price comparison, the position
// row codes, status texts, query filters, the account key and the start of
// an order's record. Private to the exchange and its parts: included by
// their .cpp files only.

#include "sim/Clock.h"
#include "sim/ExchangeOrders.h"
#include "sim/Instruments.h"

#include "FTD/WireCodes.h"
#include "FTD/WireRecords.h"
#include "Utils/FieldText.h"

#include <cstring>
#include <string>
#include <vector>

namespace Tesmora {
namespace Sim {

inline constexpr double PriceEpsilon = 1e-7;
inline constexpr char LongSide = FTD::WireCode::PD_Long;
inline constexpr char ShortSide = FTD::WireCode::PD_Short;
inline constexpr char TodayRow = FTD::WireCode::PSD_Today;
inline constexpr char HistoryRow = FTD::WireCode::PSD_History;

// The status message of an order return, GBK as fronts send it; empty for a status without one.
const char* StatusMessage(char status);
// The status message of an exercise-order return, GBK.
const char* ExecStatusMessage(char result);
bool IsFinished(char status);

// A query filter's empty text matches everything.
bool Matches(const std::string& filter, const char* value);
std::string Trimmed(const std::string& text);

// Whether an order would trade at that price: any price for a market order, else up to its limit.
bool Reaches(const FTD::OrderField& order, double price);

// Accounts, and everything that belongs to one, are kept under this key.
std::string KeyOf(const std::string& brokerID, const std::string& userID);
// The index of an instrument in the table, or -1.
int FindInstrument(const std::vector<InstrumentListing>& listings, const std::string& instrumentID);

// Starts the record of an accepted order or exercise order (FTD::OrderField,
// FTD::ExecOrderField) with what both carry: the investor and its session,
// the instrument, the request, the day and the time, and the sequence number.
// Everything else is zero for the caller to fill.
template <typename Record, typename Input>
void StartRecord(Record& f, const OrderOwner& owner, const InstrumentListing& listing, const Input& input,
                 const std::string& tradingDay, const WallTime& now, int sequence) {
    using Utils::CopyText;
    std::memset(&f, 0, sizeof f);
    CopyText(f.BrokerID, owner.BrokerID);
    CopyText(f.InvestorID, owner.UserID);
    CopyText(f.UserID, owner.UserID);
    CopyText(f.InstrumentID, std::string(listing.Field.InstrumentID));
    f.RequestID = input.RequestID;
    std::memcpy(f.BusinessUnit, input.BusinessUnit, sizeof f.BusinessUnit);
    std::memcpy(f.ExchangeID, listing.Field.ExchangeID, sizeof f.ExchangeID);
    std::memcpy(f.ExchangeInstID, listing.Field.ExchangeInstID, sizeof f.ExchangeInstID);
    CopyText(f.ClientID, owner.UserID);
    f.OrderSubmitStatus = FTD::WireCode::OSS_Accepted;
    CopyText(f.TradingDay, tradingDay);
    CopyText(f.InsertDate, tradingDay);
    CopyText(f.InsertTime, now.Time);
    f.SequenceNo = sequence;
    f.FrontID = owner.FrontID;
    f.SessionID = owner.SessionID;
}

} // namespace Sim
} // namespace Tesmora
