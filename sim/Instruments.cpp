/*
 * Turns a fixed table of instrument rows into the listings the simulator trades. Each row yields
 * the reference record, the speculation margin and commission rates, and the first day's
 * pre-settlement price and limits. BuiltInInstruments builds the table once, on first use.
 * StartDayAt places a day's limit band around a pre-settlement price, and GridPrice, TicksOf and
 * OnGrid convert between prices and whole ticks of an instrument's price tick. QuoteTemplate
 * starts every quote of an instrument from the listing's names and day prices.
 */
#include "sim/Instruments.h"

#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"

#include <cmath>
#include <cstring>

namespace Tesmora {
namespace Sim {

using Utils::CopyText;

namespace {

// One row of the table; everything else of the records follows from it.
struct Row {
    const char* InstrumentID;
    const char* ExchangeID;
    const char* ProductID;
    char ProductClass;
    int DeliveryYear;
    int DeliveryMonth;
    int VolumeMultiple;
    double PriceTick;
    double PreSettlementPrice;
    double LimitRatio; // daily limit as a share of the pre-settlement price
    // Rates by money multiply the traded value (price times multiple); rates by volume are a fixed
    // amount per lot.
    double MarginByMoney;
    double MarginByVolume;
    double OpenByMoney;
    double OpenByVolume;
    double CloseByMoney;
    double CloseByVolume;
    double CloseTodayByMoney;
    double CloseTodayByVolume;
    const char* Underlying; // options only
    char OptionsType;       // options only
    double StrikePrice;     // options only
};

// clang-format off
const Row Rows[] = {
    // id             exch     product  class year  month mult tick  pre     limit margin     open            close           close today
    {"rb2105",       "SHFE",  "rb",    '1', 2021, 5,   10,  1.0,  3500.0, 0.07, 0.10, 0.0, 1e-4, 0.0,   1e-4, 0.0,   1e-4, 0.0,   "", '\0', 0.0},
    {"cu2106",       "SHFE",  "cu",    '1', 2021, 6,   5,   10.0, 68000.0,0.06, 0.10, 0.0, 0.0,  3.0,   0.0,  3.0,   0.0,  0.0,   "", '\0', 0.0},
    {"IF2106",       "CFFEX", "IF",    '1', 2021, 6,   300, 0.2,  5000.0, 0.10, 0.12, 0.0, 2.3e-5, 0.0, 2.3e-5, 0.0, 3.45e-4, 0.0, "", '\0', 0.0},
    {"m2109",        "DCE",   "m",     '1', 2021, 9,   10,  1.0,  3600.0, 0.07, 0.08, 0.0, 0.0,  1.5,   0.0,  1.5,   0.0,  1.5,   "", '\0', 0.0},
    {"m2109-C-3000", "DCE",   "m_o",   '2', 2021, 9,   10,  0.5,  600.0,  0.50, 0.0,  2000.0, 0.0, 1.0, 0.0,  1.0,   0.0,  1.0,   "m2109", '1', 3000.0},
};
// clang-format on

InstrumentListing SpecFrom(const Row& row) {
    InstrumentListing listing{};
    FTD::InstrumentField& f = listing.Field;
    CopyText(f.InstrumentID, row.InstrumentID);
    CopyText(f.ExchangeID, row.ExchangeID);
    // The instrument ID doubles as the display name and as the exchange's own ID.
    CopyText(f.InstrumentName, row.InstrumentID);
    CopyText(f.ExchangeInstID, row.InstrumentID);
    CopyText(f.ProductID, row.ProductID);
    f.ProductClass = row.ProductClass;
    f.DeliveryYear = row.DeliveryYear;
    f.DeliveryMonth = row.DeliveryMonth;
    // Every instrument accepts 1 to 500 lots per order, for market and limit orders alike.
    f.MaxMarketOrderVolume = 500;
    f.MinMarketOrderVolume = 1;
    f.MaxLimitOrderVolume = 500;
    f.MinLimitOrderVolume = 1;
    f.VolumeMultiple = row.VolumeMultiple;
    f.PriceTick = row.PriceTick;
    CopyText(f.CreateDate, "20200101");
    CopyText(f.OpenDate, "20200101");
    // Dates come from the delivery month: 2021 and 5 give 202105, so expiry is 20210515 and
    // delivery runs from 20210516 to 20210520.
    const std::string month = std::to_string(row.DeliveryYear * 100 + row.DeliveryMonth);
    CopyText(f.ExpireDate, month + "15");
    CopyText(f.StartDelivDate, month + "16");
    CopyText(f.EndDelivDate, month + "20");
    f.InstLifePhase = '1'; // started
    f.IsTrading = 1;
    f.PositionType = '2';     // gross
    f.PositionDateType = '1'; // today and history kept apart
    f.LongMarginRatio = row.MarginByMoney;
    f.ShortMarginRatio = row.MarginByMoney;
    f.MaxMarginSideAlgorithm = FTD::WireCode::MMSA_NO;
    CopyText(f.UnderlyingInstrID, row.Underlying);
    f.StrikePrice = row.StrikePrice;
    f.OptionsType = row.OptionsType;
    // Options get 1 and everything else 0; exercise in the ledger opens at least one underlying
    // lot per option lot either way.
    f.UnderlyingMultiple = row.ProductClass == FTD::WireCode::PC_Options ? 1.0 : 0.0;

    // The short side keeps the row's rates for options too; only the long side is zeroed below.
    FTD::InstrumentMarginRateField& m = listing.MarginRate;
    CopyText(m.InstrumentID, row.InstrumentID);
    m.InvestorRange = '1'; // every investor
    m.HedgeFlag = FTD::WireCode::HF_Speculation;
    m.LongMarginRatioByMoney = row.MarginByMoney;
    m.LongMarginRatioByVolume = row.MarginByVolume;
    m.ShortMarginRatioByMoney = row.MarginByMoney;
    m.ShortMarginRatioByVolume = row.MarginByVolume;
    if (row.ProductClass == FTD::WireCode::PC_Options) {
        // A buyer pays the premium and owes nothing more.
        m.LongMarginRatioByMoney = 0;
        m.LongMarginRatioByVolume = 0;
    }

    FTD::InstrumentCommissionRateField& c = listing.CommissionRate;
    CopyText(c.InstrumentID, row.InstrumentID);
    c.InvestorRange = '1';
    c.OpenRatioByMoney = row.OpenByMoney;
    c.OpenRatioByVolume = row.OpenByVolume;
    c.CloseRatioByMoney = row.CloseByMoney;
    c.CloseRatioByVolume = row.CloseByVolume;
    c.CloseTodayRatioByMoney = row.CloseTodayByMoney;
    c.CloseTodayRatioByVolume = row.CloseTodayByVolume;

    // LimitRatio must be set before StartDayAt, which reads it to place the limits.
    listing.LimitRatio = row.LimitRatio;
    listing.StartDayAt(row.PreSettlementPrice);
    return listing;
}

} // namespace

bool InstrumentListing::IsOption() const {
    return Field.ProductClass == FTD::WireCode::PC_Options;
}

void InstrumentListing::StartDayAt(double preSettlementPrice) {
    const double tick = Field.PriceTick;
    PreSettlementPrice = preSettlementPrice;
    // The 1e-9 nudge keeps a product that lands a hair below a whole tick from losing that tick:
    // 3500 x 1.07 / 1 still floors to 3745. The lower limit 3500 x 0.93 rounds up to 3255 the same
    // way.
    const long long upper = (long long)std::floor(preSettlementPrice * (1 + LimitRatio) / tick + 1e-9);
    // The walk keeps a few ticks off each limit, so the band never closes below that.
    const long long lower =
        std::max(1LL, (long long)std::ceil(preSettlementPrice * (1 - LimitRatio) / tick - 1e-9));
    // The upper limit stays at least 12 ticks above the lower one, and the lower limit is never
    // below one tick, even for a ratio of 1 or more.
    UpperLimitPrice = GridPrice(std::max(upper, lower + 12), tick);
    LowerLimitPrice = GridPrice(lower, tick);
}

const std::vector<InstrumentListing>& BuiltInInstruments() {
    // A function-local static is initialized once, even with concurrent first calls, and is only
    // read after that.
    static const std::vector<InstrumentListing> table = [] {
        std::vector<InstrumentListing> listings;
        for (const Row& row : Rows) {
            listings.push_back(SpecFrom(row));
        }
        return listings;
    }();
    return table;
}

double GridPrice(long long ticks, double tick) {
    // Rounding to six decimals removes the binary error of the product: 3 ticks of 0.2 give
    // 0.6000000000000001, which becomes 0.6.
    return std::round(double(ticks) * tick * 1e6) / 1e6;
}

long long TicksOf(double price, double tick) {
    // Rounds to nearest rather than truncating, so 0.6 / 0.2 = 2.9999999999999996 still gives 3.
    return std::llround(price / tick);
}

bool OnGrid(double price, double tick) {
    const double ticks = price / tick;
    // Within a millionth of a tick counts as on the grid. A zero tick makes the quotient infinite
    // or NaN, which isfinite rejects, as it does a NaN price.
    return std::isfinite(ticks) && std::fabs(ticks - std::round(ticks)) < 1e-6;
}

FTD::DepthMarketDataField QuoteTemplate(const InstrumentListing& listing, const std::string& tradingDay) {
    FTD::DepthMarketDataField q{};
    CopyText(q.TradingDay, tradingDay);
    CopyText(q.ActionDay, tradingDay);
    std::memcpy(q.InstrumentID, listing.Field.InstrumentID, sizeof q.InstrumentID);
    std::memcpy(q.ExchangeID, listing.Field.ExchangeID, sizeof q.ExchangeID);
    std::memcpy(q.ExchangeInstID, listing.Field.ExchangeInstID, sizeof q.ExchangeInstID);
    q.PreSettlementPrice = listing.PreSettlementPrice;
    q.UpperLimitPrice = listing.UpperLimitPrice;
    q.LowerLimitPrice = listing.LowerLimitPrice;
    return q;
}

} // namespace Sim
} // namespace Tesmora
