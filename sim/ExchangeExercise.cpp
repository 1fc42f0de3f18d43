// Exercise orders: an option holder's request to exercise long lots, held
// back until settlement turns them into the underlying future at the strike.

#include "sim/Exchange.h"

#include "sim/ExchangeRules.h"

#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"

#include <cstring>

namespace Tesmora {
namespace Sim {

using Utils::CopyText;
using Utils::FieldText;

Refusal Exchange::InsertExecOrder(const OrderOwner& owner, FTD::InputExecOrderField& input,
                                  std::string& execOrderSysID) {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    std::string ref = FieldText(input.ExecOrderRef);
    if (!Accounts.TakeReference(key, ref)) {
        return Refusal::NotLoggedIn;
    }
    CopyText(input.ExecOrderRef, ref);
    const int index = FindInstrument(Listings, FieldText(input.InstrumentID));
    if (index < 0) {
        return Refusal::UnknownInstrument;
    }
    const InstrumentListing& listing = Listings[size_t(index)];
    if (!listing.IsOption() || input.ActionType != FTD::WireCode::ACTP_Exec || input.Volume <= 0 ||
        FindInstrument(Listings, listing.Field.UnderlyingInstrID) < 0) {
        return Refusal::BadField;
    }
    if (CurrentPhase != FTD::WireCode::IS_Continous) {
        return Refusal::NotTrading;
    }
    const std::string instrumentID = listing.Field.InstrumentID;
    ExecOrder exec{};
    exec.AccountKey = key;
    exec.Instrument = size_t(index);
    if (const Refusal refusal = Accounts.HoldForExercise(exec, input.Volume); refusal != Refusal::None) {
        return refusal;
    }

    const WallTime now = Now();
    const int sysID = NextExecOrderSysID++;
    execOrderSysID = "E" + std::to_string(sysID);
    FTD::ExecOrderField& f = exec.Field;
    std::memset(&f, 0, sizeof f);
    CopyText(f.BrokerID, owner.BrokerID);
    CopyText(f.InvestorID, owner.UserID);
    CopyText(f.UserID, owner.UserID);
    CopyText(f.InstrumentID, instrumentID);
    CopyText(f.ExecOrderRef, ref);
    f.Volume = input.Volume;
    f.RequestID = input.RequestID;
    std::memcpy(f.BusinessUnit, input.BusinessUnit, sizeof f.BusinessUnit);
    f.OffsetFlag = input.OffsetFlag;
    f.HedgeFlag = input.HedgeFlag != '\0' ? input.HedgeFlag : FTD::WireCode::HF_Speculation;
    f.ActionType = input.ActionType;
    f.PosiDirection = LongSide;
    f.ReservePositionFlag = input.ReservePositionFlag;
    f.CloseFlag = input.CloseFlag;
    CopyText(f.ExecOrderLocalID, execOrderSysID);
    std::memcpy(f.ExchangeID, listing.Field.ExchangeID, sizeof f.ExchangeID);
    CopyText(f.ClientID, owner.UserID);
    std::memcpy(f.ExchangeInstID, listing.Field.ExchangeInstID, sizeof f.ExchangeInstID);
    f.OrderSubmitStatus = FTD::WireCode::OSS_Accepted;
    CopyText(f.TradingDay, Day);
    CopyText(f.ExecOrderSysID, execOrderSysID);
    CopyText(f.InsertDate, Day);
    CopyText(f.InsertTime, now.Time);
    f.SequenceNo = sysID;
    f.FrontID = owner.FrontID;
    f.SessionID = owner.SessionID;
    f.BrokerExecOrderSeq = sysID;
    ExecOrders.push_back(exec);
    EmitExec(ExecOrders.back(), FTD::WireCode::OER_NoExec);
    return Refusal::None;
}

void Exchange::EmitExec(ExecOrder& exec, char result) {
    exec.Field.ExecResult = result;
    CopyText(exec.Field.StatusMsg, ExecStatusMessage(result));
    Listener.OnExecOrder(exec.Field);
}

// At settlement: the lots go to the underlying, and the holder hears that its exercise is done.
void Exchange::Exercise(ExecOrder& exec) {
    Accounts.Exercise(exec);
    EmitExec(exec, FTD::WireCode::OER_OK);
}

} // namespace Sim
} // namespace Tesmora
