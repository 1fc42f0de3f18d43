/*
 * Holds the small helpers the exchange's files share: status messages looked up by status code,
 * the exercise result message, the finished test, filter matching, trimming of spaces, whether an
 * order reaches a price within a small tolerance, the account key, and a linear search of the
 * instrument table.
 */
#include "sim/ExchangeRules.h"

namespace Tesmora {
namespace Sim {

namespace {

// The status messages of order returns, GBK as fronts send them.
struct StatusText {
    char Status;
    const char* Message;
};
// StatusMessage walks this table in order; a status not listed here gets an empty message.
const StatusText StatusTexts[] = {
    {FTD::WireCode::OST_AllTraded, "\xc8\xab\xb2\xbf\xb3\xc9\xbd\xbb"}, // all traded
    // part traded, queueing
    {FTD::WireCode::OST_PartTradedQueueing,
     "\xb2\xbf\xb7\xd6\xb3\xc9\xbd\xbb\xbb\xb9\xd4\xda\xb6\xd3\xc1\xd0\xd6\xd0"},
    // part traded, not queueing
    {FTD::WireCode::OST_PartTradedNotQueueing,
     "\xb2\xbf\xb7\xd6\xb3\xc9\xbd\xbb\xb2\xbb\xd4\xda\xb6\xd3\xc1\xd0\xd6\xd0"},
    // no trade, queueing
    {FTD::WireCode::OST_NoTradeQueueing, "\xce\xb4\xb3\xc9\xbd\xbb\xbb\xb9\xd4\xda\xb6\xd3\xc1\xd0\xd6\xd0"},
    {FTD::WireCode::OST_Canceled, "\xd2\xd1\xb3\xb7\xb5\xa5"}, // canceled
};

// Exercise-order status messages, GBK.
constexpr const char* NotExecutedText = "\xce\xb4\xd6\xb4\xd0\xd0";      // not executed
constexpr const char* ExecutedText = "\xd6\xb4\xd0\xd0\xb3\xc9\xb9\xa6"; // executed

} // namespace

const char* StatusMessage(char status) {
    for (const StatusText& text : StatusTexts) {
        if (text.Status == status) {
            return text.Message;
        }
    }
    return "";
}

const char* ExecStatusMessage(char result) {
    // Every result other than OER_OK, OER_NoExec included, gets the not-executed text.
    return result == FTD::WireCode::OER_OK ? ExecutedText : NotExecutedText;
}

bool IsFinished(char status) {
    // Only these two statuses are final; part-traded statuses still count as working.
    return status == FTD::WireCode::OST_AllTraded || status == FTD::WireCode::OST_Canceled;
}

bool Matches(const std::string& filter, const char* value) {
    return filter.empty() || filter == value;
}

std::string Trimmed(const std::string& text) {
    // An empty or all-space text comes back empty, so a blank filter matches everything. Example:
    // "  E3 " gives first 2 and last 3, so substr(2, 2) is "E3".
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool Reaches(const FTD::OrderField& order, double price) {
    if (order.OrderPriceType == FTD::WireCode::OPT_AnyPrice) {
        return true;
    }
    // The epsilon absorbs floating-point error. Example: a buy limited at 100 still reaches
    // 100.00000005.
    return order.Direction == FTD::WireCode::D_Buy ? price <= order.LimitPrice + PriceEpsilon
                                                   : price >= order.LimitPrice - PriceEpsilon;
}

std::string KeyOf(const std::string& brokerID, const std::string& userID) {
    // The newline keeps the pair apart, so ("ab", "c") and ("a", "bc") give different keys.
    return brokerID + '\n' + userID;
}

int FindInstrument(const std::vector<InstrumentListing>& listings, const std::string& instrumentID) {
    // The first listing with a matching ID wins.
    for (size_t i = 0; i < listings.size(); ++i) {
        if (instrumentID == listings[i].Field.InstrumentID) {
            return int(i);
        }
    }
    return -1;
}

} // namespace Sim
} // namespace Tesmora
