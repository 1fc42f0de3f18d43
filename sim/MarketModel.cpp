/*
 * Builds and advances the simulated quotes. Construction starts the first day; StartDay rebuilds
 * one State per listing from its pre-settlement and limit prices, and Step moves each last price
 * and refreshes its depth through BuildDepth. The member-pointer tables let the depth loop reach
 * the numbered level fields by index. One engine serves every instrument in table order, so for a
 * seed the sequence of draws, and hence every quote, repeats only if the calls to StartDay and
 * Step come in the same order.
 */
#include "sim/MarketModel.h"

#include "Utils/FieldText.h"

#include <algorithm>

namespace Tesmora {
namespace Sim {

using F = FTD::DepthMarketDataField;

double F::*const MarketModel::BidPrices[5] = {&F::BidPrice1, &F::BidPrice2, &F::BidPrice3, &F::BidPrice4,
                                              &F::BidPrice5};
int F::*const MarketModel::BidVolumes[5] = {&F::BidVolume1, &F::BidVolume2, &F::BidVolume3, &F::BidVolume4,
                                            &F::BidVolume5};
double F::*const MarketModel::AskPrices[5] = {&F::AskPrice1, &F::AskPrice2, &F::AskPrice3, &F::AskPrice4,
                                              &F::AskPrice5};
int F::*const MarketModel::AskVolumes[5] = {&F::AskVolume1, &F::AskVolume2, &F::AskVolume3, &F::AskVolume4,
                                            &F::AskVolume5};

namespace {

// The last price stays this many ticks inside each limit: room for four more levels and a spread.
constexpr long long Margin = 5;

} // namespace

MarketModel::MarketModel(const std::vector<InstrumentListing>& instruments, uint64_t seed,
                         const std::string& tradingDay)
    : Listings(instruments), Random(seed) {
    // Starting the day here means quotes exist before the first step.
    StartDay(tradingDay);
}

void MarketModel::StartDay(const std::string& tradingDay) {
    States.clear();
    States.reserve(Listings.size());
    for (const InstrumentListing& listing : Listings) {
        const double tick = listing.Field.PriceTick;
        State state{};
        state.Listing = &listing;
        // Prices are held as whole tick counts and turned back into prices only when a quote is
        // written.
        state.Last = TicksOf(listing.PreSettlementPrice, tick);
        state.Lower = TicksOf(listing.LowerLimitPrice, tick);
        state.Upper = TicksOf(listing.UpperLimitPrice, tick);
        state.High = state.Last;
        state.Low = state.Last;
        state.Quote = QuoteTemplate(listing, tradingDay);
        F& q = state.Quote;
        q.PreClosePrice = listing.PreSettlementPrice;
        // Open interest starts each day at the same fixed figure.
        q.PreOpenInterest = 100000;
        q.OpenInterest = 100000;
        q.OpenPrice = GridPrice(state.Last, tick);
        Utils::CopyText(q.UpdateTime, "09:00:00");
        // The first depth puts the opening price at the best bid.
        BuildDepth(state, true);
        States.push_back(state);
    }
}

void MarketModel::Step(const std::string& updateTime, int millisec) {
    std::uniform_int_distribution<int> move(-2, 2);
    std::uniform_int_distribution<int> traded(1, 20);
    std::bernoulli_distribution atBid(0.5);
    for (State& state : States) {
        // The walk moves up to two ticks a step and is clamped five ticks inside the limits; with
        // limits at 100 and 200 ticks, the last stays within 105 to 195.
        state.Last = std::clamp(state.Last + move(Random), state.Lower + Margin, state.Upper - Margin);
        state.High = std::max(state.High, state.Last);
        state.Low = std::min(state.Low, state.Last);
        F& q = state.Quote;
        const int volume = traded(Random);
        const double tick = state.Listing->Field.PriceTick;
        q.Volume += volume;
        // Turnover adds the new last price times the multiple per lot traded: 3500 * 10 * 4 lots =
        // 140000.
        q.Turnover += GridPrice(state.Last, tick) * state.Listing->Field.VolumeMultiple * volume;
        // Open interest moves by volume % 3 - 1, which is -1, 0 or +1; a volume of 7 leaves it
        // unchanged.
        q.OpenInterest += volume % 3 - 1;
        Utils::CopyText(q.UpdateTime, updateTime);
        q.UpdateMillisec = millisec;
        // The coin decides whether the last price sits at the best bid or at the best ask.
        BuildDepth(state, atBid(Random));
    }
}

void MarketModel::BuildDepth(State& state, bool lastAtBid) {
    std::uniform_int_distribution<int> depth(1, 30);
    const double tick = state.Listing->Field.PriceTick;
    F& q = state.Quote;
    q.LastPrice = GridPrice(state.Last, tick);
    q.HighestPrice = GridPrice(state.High, tick);
    q.LowestPrice = GridPrice(state.Low, tick);
    // The average is turnover over volume, so it includes the multiple: 140000 over 4 lots gives
    // 35000. It is zero before any volume.
    q.AveragePrice = q.Volume > 0 ? q.Turnover / q.Volume : 0.0;
    // With the last at 3500 ticks and at the bid, bids run 3500 to 3496 and asks 3501 to 3505;
    // otherwise, bids run 3499 to 3495 and asks 3500 to 3504. The five-tick clamp keeps all ten
    // levels within the limits.
    const long long bid = lastAtBid ? state.Last : state.Last - 1;
    for (int level = 0; level < 5; ++level) {
        q.*BidPrices[level] = GridPrice(bid - level, tick);
        // Each level's volume is drawn afresh, from 1 to 30, on every rebuild.
        q.*BidVolumes[level] = depth(Random);
        q.*AskPrices[level] = GridPrice(bid + 1 + level, tick);
        q.*AskVolumes[level] = depth(Random);
    }
}

} // namespace Sim
} // namespace Tesmora
