/*
 * Names every error code an adapter of the interface can report, each as a constexpr character
 * array whose text is exactly its identifier, and gathers them all, in the order declared, into
 * AllErrorCodes with ErrorCodeCount as its length. The shared codes come first, then this
 * library's proxy and query codes, then one code per risk rule. As namespace-scope constexpr
 * arrays the constants have internal linkage, so every translation unit holds its own copy:
 * compare a code by its characters, never by its address.
 */
#pragma once

#include <cstddef>

namespace Tesmora {
namespace TradeApi {

// The fixed vocabulary of error codes, shared with other adapters of the
// interface. The spelling is part of the interface ("ErrNullResponce" included).
namespace ErrorCode {

// A code's position in AllErrorCodes is the place of its declaration here, so a new code belongs
// at the end of both lists; put anywhere else, it moves every later code to a new position.
constexpr const char ErrUndefined[] = "ErrUndefined";
constexpr const char ErrNullResponce[] = "ErrNullResponce";
constexpr const char ErrApiCreateFailed[] = "ErrApiCreateFailed";
constexpr const char ErrApiIncompatible[] = "ErrApiIncompatible";
constexpr const char ErrCreateCacheDir[] = "ErrCreateCacheDir";
constexpr const char ErrNetwork[] = "ErrNetwork";
constexpr const char ErrTooManyUnhandledReqs[] = "ErrTooManyUnhandledReqs";
// ConfigKey::QueryQueue names this code as the failure of a trade adapter's query when the front's
// query allowance is used up and queueing is not switched on.
constexpr const char ErrTooManyRequests[] = "ErrTooManyRequests";
constexpr const char ErrNotOpened[] = "ErrNotOpened";
constexpr const char ErrAlreadyOpened[] = "ErrAlreadyOpened";
constexpr const char ErrAlreadyClosed[] = "ErrAlreadyClosed";
constexpr const char ErrLoginAddress[] = "ErrLoginAddress";
constexpr const char ErrHostAddress[] = "ErrHostAddress";
constexpr const char ErrQueryAddress[] = "ErrQueryAddress";
constexpr const char ErrBrokerID[] = "ErrBrokerID";
constexpr const char ErrUserID[] = "ErrUserID";
constexpr const char ErrPassword[] = "ErrPassword";
constexpr const char ErrUserIDOrPassword[] = "ErrUserIDOrPassword";
constexpr const char ErrHostPort[] = "ErrHostPort";
constexpr const char ErrLoginPort[] = "ErrLoginPort";
constexpr const char ErrAppID[] = "ErrAppID";
constexpr const char ErrParams[] = "ErrParams";
constexpr const char ErrInstrumentID[] = "ErrInstrumentID";
constexpr const char ErrExchangeID[] = "ErrExchangeID";
constexpr const char ErrProductID[] = "ErrProductID";
constexpr const char ErrProductType[] = "ErrProductType";
constexpr const char ErrPrice[] = "ErrPrice";
constexpr const char ErrVolume[] = "ErrVolume";
constexpr const char ErrDirection[] = "ErrDirection";
constexpr const char ErrOpenCloseType[] = "ErrOpenCloseType";
constexpr const char ErrPriceCond[] = "ErrPriceCond";
constexpr const char ErrTimeCond[] = "ErrTimeCond";
constexpr const char ErrVolumeCond[] = "ErrVolumeCond";
constexpr const char ErrHedgeType[] = "ErrHedgeType";
constexpr const char ErrOrderRef[] = "ErrOrderRef";
constexpr const char ErrOrderID[] = "ErrOrderID";
constexpr const char ErrFrontID[] = "ErrFrontID";
constexpr const char ErrSessionID[] = "ErrSessionID";
constexpr const char ErrOrderType[] = "ErrOrderType";
constexpr const char ErrActionType[] = "ErrActionType";
constexpr const char ErrOrderStatus[] = "ErrOrderStatus";
constexpr const char ErrNoTradedVolume[] = "ErrNoTradedVolume";
constexpr const char ErrUserNotLogouted[] = "ErrUserNotLogouted";
constexpr const char ErrRelease[] = "ErrRelease";
constexpr const char ErrConnect[] = "ErrConnect";
constexpr const char ErrConnectFailed[] = "ErrConnectFailed";
constexpr const char ErrUserNotLogged[] = "ErrUserNotLogged";
constexpr const char ErrDataEmpty[] = "ErrDataEmpty";
constexpr const char ErrDllException[] = "ErrDllException";
constexpr const char ErrCloseInitiative[] = "ErrCloseInitiative";
constexpr const char ErrClosePassive[] = "ErrClosePassive";
constexpr const char ErrProviderOnlyOneUser[] = "ErrProviderOnlyOneUser";
constexpr const char ErrCallOneTimeOnly[] = "ErrCallOneTimeOnly";
constexpr const char ErrAccount[] = "ErrAccount";
constexpr const char ErrSubAccount[] = "ErrSubAccount";
constexpr const char ErrSocket[] = "ErrSocket";
constexpr const char ErrWSARecvFrom[] = "ErrWSARecvFrom";
constexpr const char ErrAccountStatus[] = "ErrAccountStatus";
constexpr const char ErrInstrumentStatus[] = "ErrInstrumentStatus";
constexpr const char ErrLoggedInElsewhere[] = "ErrLoggedInElsewhere";
constexpr const char ErrInvestorID[] = "ErrInvestorID";
constexpr const char ErrPricePrecision[] = "ErrPricePrecision";
constexpr const char ErrSendQueueSize[] = "ErrSendQueueSize";
constexpr const char ErrNewPacker[] = "ErrNewPacker";
constexpr const char ErrNewUnPacker[] = "ErrNewUnPacker";
constexpr const char ErrCacheFolderTooLong[] = "ErrCacheFolderTooLong";
constexpr const char ErrExchangeRejectOrder[] = "ErrExchangeRejectOrder";
constexpr const char ErrExchangeRejectCancelOrder[] = "ErrExchangeRejectCancelOrder";
constexpr const char ErrAuthCode[] = "ErrAuthCode";
constexpr const char ErrOrderCounterNo[] = "ErrOrderCounterNo";
constexpr const char ErrNotSupport[] = "ErrNotSupport";
constexpr const char ErrPasswordErrorNumberOverrun[] = "ErrPasswordErrorNumberOverrun";
constexpr const char ErrAccountFrozened[] = "ErrAccountFrozened";
constexpr const char ErrIncorrectAuthorizationInformation[] = "ErrIncorrectAuthorizationInformation";
// Codes of this library, after the shared ones, whose numbers stay as they are.
// The proxies' users file or allow-list cannot be used; the error's provider
// message says where.
constexpr const char ErrProxyConfig[] = "ErrProxyConfig";
// A query's answer did not come within "QueryDeadline".
constexpr const char ErrQueryTimeout[] = "ErrQueryTimeout";
// An order the account's rules ("Risk.*") refused before it reached the front,
// one code per rule; ErrRiskNotReady while the gate still learns the day's
// orders and positions after a login.
constexpr const char ErrRiskOrderRate[] = "ErrRiskOrderRate";
// Counts the insertions of one downstream program within a second (Risk.SessionOrdersPerSecond),
// while ErrRiskOrderRate counts the whole account's.
constexpr const char ErrRiskSessionOrderRate[] = "ErrRiskSessionOrderRate";
// Refers to Risk.MaxOrderVolume, the largest volume a single order may carry.
constexpr const char ErrRiskOrderVolume[] = "ErrRiskOrderVolume";
// Refers to Risk.MaxWorkingOrders; the working orders the gate follows come from the orders it let
// through, their returns and the login's order query.
constexpr const char ErrRiskWorkingOrders[] = "ErrRiskWorkingOrders";
// Answers a cancel rather than an insertion: Risk.MaxCancelsPerInstrument caps one instrument's
// cancels in a trading day, the counts start again with each new trading day, and the halt's own
// cancels are left out of them.
constexpr const char ErrRiskCancels[] = "ErrRiskCancels";
// Refers to Risk.SelfTrade, which refuses an order that could trade against one of the account's
// own working orders, whichever program sent either.
constexpr const char ErrRiskSelfTrade[] = "ErrRiskSelfTrade";
// Refers to Risk.PriceBand: a limit order outside the day's limit prices or, with a percentage
// set, farther than that from the last price.
constexpr const char ErrRiskPriceBand[] = "ErrRiskPriceBand";
// Refers to Risk.MaxPosition, which counts the lots held on one side of an instrument together
// with the opening lots still working.
constexpr const char ErrRiskPosition[] = "ErrRiskPosition";
// Given while the account is halted, which lasts as long as the file that Risk.HaltFile names
// exists.
constexpr const char ErrRiskHalted[] = "ErrRiskHalted";
// The ten risk codes follow the order of the RiskRule enumerators, OrderRate through NotReady, so
// they line up one to one with the rules before Count.
constexpr const char ErrRiskNotReady[] = "ErrRiskNotReady";

} // namespace ErrorCode

// Every code, in declared order.
constexpr const char* const AllErrorCodes[] = {
    ErrorCode::ErrUndefined,
    ErrorCode::ErrNullResponce,
    ErrorCode::ErrApiCreateFailed,
    ErrorCode::ErrApiIncompatible,
    ErrorCode::ErrCreateCacheDir,
    ErrorCode::ErrNetwork,
    ErrorCode::ErrTooManyUnhandledReqs,
    ErrorCode::ErrTooManyRequests,
    ErrorCode::ErrNotOpened,
    ErrorCode::ErrAlreadyOpened,
    ErrorCode::ErrAlreadyClosed,
    ErrorCode::ErrLoginAddress,
    ErrorCode::ErrHostAddress,
    ErrorCode::ErrQueryAddress,
    ErrorCode::ErrBrokerID,
    ErrorCode::ErrUserID,
    ErrorCode::ErrPassword,
    ErrorCode::ErrUserIDOrPassword,
    ErrorCode::ErrHostPort,
    ErrorCode::ErrLoginPort,
    ErrorCode::ErrAppID,
    ErrorCode::ErrParams,
    ErrorCode::ErrInstrumentID,
    ErrorCode::ErrExchangeID,
    ErrorCode::ErrProductID,
    ErrorCode::ErrProductType,
    ErrorCode::ErrPrice,
    ErrorCode::ErrVolume,
    ErrorCode::ErrDirection,
    ErrorCode::ErrOpenCloseType,
    ErrorCode::ErrPriceCond,
    ErrorCode::ErrTimeCond,
    ErrorCode::ErrVolumeCond,
    ErrorCode::ErrHedgeType,
    ErrorCode::ErrOrderRef,
    ErrorCode::ErrOrderID,
    ErrorCode::ErrFrontID,
    ErrorCode::ErrSessionID,
    ErrorCode::ErrOrderType,
    ErrorCode::ErrActionType,
    ErrorCode::ErrOrderStatus,
    ErrorCode::ErrNoTradedVolume,
    ErrorCode::ErrUserNotLogouted,
    ErrorCode::ErrRelease,
    ErrorCode::ErrConnect,
    ErrorCode::ErrConnectFailed,
    ErrorCode::ErrUserNotLogged,
    ErrorCode::ErrDataEmpty,
    ErrorCode::ErrDllException,
    ErrorCode::ErrCloseInitiative,
    ErrorCode::ErrClosePassive,
    ErrorCode::ErrProviderOnlyOneUser,
    ErrorCode::ErrCallOneTimeOnly,
    ErrorCode::ErrAccount,
    ErrorCode::ErrSubAccount,
    ErrorCode::ErrSocket,
    ErrorCode::ErrWSARecvFrom,
    ErrorCode::ErrAccountStatus,
    ErrorCode::ErrInstrumentStatus,
    ErrorCode::ErrLoggedInElsewhere,
    ErrorCode::ErrInvestorID,
    ErrorCode::ErrPricePrecision,
    ErrorCode::ErrSendQueueSize,
    ErrorCode::ErrNewPacker,
    ErrorCode::ErrNewUnPacker,
    ErrorCode::ErrCacheFolderTooLong,
    ErrorCode::ErrExchangeRejectOrder,
    ErrorCode::ErrExchangeRejectCancelOrder,
    ErrorCode::ErrAuthCode,
    ErrorCode::ErrOrderCounterNo,
    ErrorCode::ErrNotSupport,
    ErrorCode::ErrPasswordErrorNumberOverrun,
    ErrorCode::ErrAccountFrozened,
    ErrorCode::ErrIncorrectAuthorizationInformation,
    ErrorCode::ErrProxyConfig,
    ErrorCode::ErrQueryTimeout,
    ErrorCode::ErrRiskOrderRate,
    ErrorCode::ErrRiskSessionOrderRate,
    ErrorCode::ErrRiskOrderVolume,
    ErrorCode::ErrRiskWorkingOrders,
    ErrorCode::ErrRiskCancels,
    ErrorCode::ErrRiskSelfTrade,
    ErrorCode::ErrRiskPriceBand,
    ErrorCode::ErrRiskPosition,
    ErrorCode::ErrRiskHalted,
    ErrorCode::ErrRiskNotReady,
};
// Computed at compile time from the array itself, so it follows any code added to or removed from
// AllErrorCodes without being edited; with the lists as they stand it is 86.
constexpr std::size_t ErrorCodeCount = sizeof(AllErrorCodes) / sizeof(AllErrorCodes[0]);

} // namespace TradeApi
} // namespace Tesmora
