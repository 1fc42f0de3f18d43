// Exercise orders: an option holder's request to exercise long lots, held
// back until settlement turns them into the underlying future at the strike.

#include "sim/Exchange.h"

#include "sim/ExchangeRules.h"

#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"

namespace Tesmora {
namespace Sim {

using Utils::CopyText;
using Utils::FieldText;

// The checks run in a fixed order: reference and login, instrument, the request's fields, phase,
// then the hold on long lots. Each refusal returns before a sequence number is drawn or any record
// is stored.
Refusal Exchange::InsertExecOrder(const OrderOwner& owner, FTD::InputExecOrderField& input,
                                  std::string& execOrderSysID) {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    std::string ref = FieldText(input.ExecOrderRef);
    // TakeReference may rewrite ref. When it fails, the request is refused as not logged in.
    if (!Accounts.TakeReference(key, ref)) {
        return Refusal::NotLoggedIn;
    }
    // The caller's input gets back the reference actually used.
    CopyText(input.ExecOrderRef, ref);
    const int index = FindInstrument(Listings, FieldText(input.InstrumentID));
    if (index < 0) {
        return Refusal::UnknownInstrument;
    }
    const InstrumentListing& listing = Listings[size_t(index)];
    // The option's underlying must itself be listed, since settlement turns the exercised lots
    // into that future.
    if (!listing.IsOption() || input.ActionType != FTD::WireCode::ACTP_Exec || input.Volume <= 0 ||
        FindInstrument(Listings, listing.Field.UnderlyingInstrID) < 0) {
        return Refusal::BadField;
    }
    if (CurrentPhase != FTD::WireCode::IS_Continous) {
        return Refusal::NotTrading;
    }
    ExecOrder exec{};
    exec.AccountKey = key;
    exec.Instrument = size_t(index);
    // HoldForExercise fills exec's frozen lot counts. On refusal nothing is recorded.
    if (const Refusal refusal = Accounts.HoldForExercise(exec, input.Volume); refusal != Refusal::None) {
        return refusal;
    }

    const WallTime now = Now();
    // The number is drawn only after every check has passed. Example: the third accepted exercise
    // of the day is "E3".
    const int sysID = NextExecOrderSysID++;
    execOrderSysID = "E" + std::to_string(sysID);
    FTD::ExecOrderField& f = exec.Field;
    StartRecord(f, owner, listing, input, Day, now, sysID);
    CopyText(f.ExecOrderRef, ref);
    f.Volume = input.Volume;
    f.OffsetFlag = input.OffsetFlag;
    f.HedgeFlag = input.HedgeFlag != '\0' ? input.HedgeFlag : FTD::WireCode::HF_Speculation;
    f.ActionType = input.ActionType;
    f.PosiDirection = LongSide;
    f.ReservePositionFlag = input.ReservePositionFlag;
    f.CloseFlag = input.CloseFlag;
    CopyText(f.ExecOrderLocalID, execOrderSysID);
    CopyText(f.ExecOrderSysID, execOrderSysID);
    f.BrokerExecOrderSeq = sysID;
    // The return is emitted from the stored copy, the one Exercise later updates and emits again
    // as OER_OK.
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
