#pragma once

// The simulated broker's money: the accounts and their position rows, the
// margin and commission an order holds back and a trade takes, premiums in
// cash, and each account's figures at settlement. Everything that changes an
// account's cash, margin, commission or positions happens in Ledger.cpp; its
// answers to the queries are in LedgerQueries.cpp.

#include "sim/ExchangeOrders.h"
#include "sim/Instruments.h"
#include "sim/MarketModel.h"
#include "sim/Refusal.h"
#include "sim/SettlementStatement.h"
#include "sim/SimConfig.h"

#include "FTD/WireRecords.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace Tesmora {
namespace Sim {

// Accounts are found by KeyOf (ExchangeRules.h), instruments by their index
// in the table. Used only inside the exchange's calls, under its guard.
class Ledger {
public:
    // Neither is owned: the exchange owns the table and the market and keeps
    // them as long as its ledger. The table's prices change between days.
    Ledger(const std::vector<InstrumentListing>& listings, const MarketModel& market);
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    // The first account under a key stands; a later one is only traced.
    void Open(const std::vector<SimAccount>& accounts);
    std::vector<std::string> Keys() const; // in key order
    size_t AccountCount() const { return Accounts.size(); }

    bool CheckLogin(const std::string& key, const std::string& password) const;
    // The highest numeric order reference the investor has used, as decimal text ("0" for none).
    std::string MaxOrderRef(const std::string& key) const;
    // The next reference after the investor's highest, when ref is empty; and
    // the highest kept up to date. False, and nothing done, when there is no
    // such account.
    bool TakeReference(const std::string& key, std::string& ref);

    // Checks that the order's account can carry an order like input and holds
    // back what it needs; the order's AccountKey and Instrument name them,
    // and its frozen members are set. Nothing changes on a refusal.
    Refusal Freeze(Order& order, const FTD::InputOrderField& input);
    // What a fill of the order does to its account.
    void Fill(Order& order, double price, int volume);
    // Gives back what the order's remaining lots still hold, as it ends.
    void Release(Order& order);

    // Holds back the long lots an exercise takes, yesterday's first; the
    // exercise's AccountKey and Instrument name them. Nothing changes on a refusal.
    Refusal HoldForExercise(ExecOrder& exec, int volume);
    // Moves the exercised lots from the option to its underlying.
    void Exercise(ExecOrder& exec);

    std::map<std::string, double> MarkToMarket(const std::vector<double>& settlementPrices);
    // Closes the account's day and returns its figures; positions gets those it carries on.
    StatementFigures SettleAccount(const std::string& key, double marked,
                                   const std::vector<double>& settlementPrices, const std::string& tradingDay,
                                   std::vector<StatementPosition>& positions);
    void RollPositions();

    // The query answers about money: the investor's position rows and account record.
    std::vector<FTD::InvestorPositionField> PositionRows(const std::string& brokerID,
                                                         const std::string& userID,
                                                         const FTD::QryInvestorPositionField& filter,
                                                         const std::string& tradingDay) const;
    FTD::TradingAccountField AccountRecord(const std::string& brokerID, const std::string& userID,
                                           const std::string& tradingDay) const;

private:
    struct Account {
        SimAccount Config;
        double CloseProfit = 0;
        double Commission = 0;
        double CurrMargin = 0;
        double FrozenMargin = 0;
        double FrozenCommission = 0;
        double CashIn = 0;     // option premiums received less those paid
        double FrozenCash = 0; // premiums working buy orders may pay
        long long MaxOrderRef = 0;
    };
    struct Holding {
        int Position = 0;
        int YdPosition = 0; // at the start of the day
        int Frozen = 0;     // held back by closing orders still working
        int OpenVolume = 0;
        int CloseVolume = 0;
        double OpenAmount = 0;
        double CloseAmount = 0;
        double OpenCost = 0; // price * multiple * volume of what is held
        double UseMargin = 0;
        double Commission = 0;
        double CloseProfit = 0;
    };
    // Account key, instrument, PosiDirection, PositionDate.
    using PositionKey = std::tuple<std::string, std::string, char, char>;

    Account* FindAccount(const std::string& key);
    const Account* FindAccount(const std::string& key) const;
    Holding* FindHolding(const std::string& accountKey, const std::string& instrumentID, char direction,
                         char date);
    Holding& HoldingRow(const std::string& accountKey, const std::string& instrumentID, char direction,
                        char date);
    double PositionProfit(const std::string& accountKey) const;
    double Balance(const Account& account, const std::string& key) const;
    double Available(const Account& account, const std::string& key) const;
    // The lots of a position row that no working order or exercise holds back.
    int FreeLots(const std::string& accountKey, const std::string& instrumentID, char side, char date) const;
    // Holds back (lots > 0) or releases (lots < 0) lots of a position row against closing them twice.
    void HoldBack(const std::string& accountKey, const std::string& instrumentID, char side, char date,
                  int lots);
    void Close(Account& account, Order& order, char date, double price, int volume);
    // Gives back the funds an order holds for that many of its lots.
    void ReleaseFunds(Account& account, const Order& order, int lots);

    const std::vector<InstrumentListing>& Listings;
    const MarketModel& Market;
    std::map<std::string, Account> Accounts;
    std::map<PositionKey, Holding> Holdings;
};

} // namespace Sim
} // namespace Tesmora
