/*
 * Reads a CSV of recorded depth ticks into ReplayRows. The header maps each column to a setter
 * taken from a once-built table of member pointers; InstrumentID and UpdateTime are handled apart.
 * Each row starts from the instrument's EmptyQuote. The time is parsed first, then every non-empty
 * cell is applied. Offsets count from the first tick, adding a day whenever time goes backward.
 * Cell parsers throw std::invalid_argument, which is rethrown as std::runtime_error naming the
 * file and line.
 */
#include "sim/ReplayFile.h"

#include "Utils/FieldText.h"
#include "sim/MarketModel.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

namespace Tesmora {
namespace Sim {

using F = FTD::DepthMarketDataField;
using Utils::CopyText;

namespace {

// What a front sends for a price it does not have.
constexpr double NoPrice = std::numeric_limits<double>::max();
// Added to a tick's time of day when the times wrap past midnight.
constexpr long long MillisecondsPerDay = 24LL * 3600 * 1000;

// The whole cell must be a number: trailing characters, an empty cell or an out-of-range value
// throw. errno is cleared first so a stale ERANGE is not misread.
double ReadDouble(const std::string& cell) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(cell.c_str(), &end);
    if (end == cell.c_str() || *end != '\0' || errno == ERANGE) {
        throw std::invalid_argument("'" + cell + "' is no number");
    }
    return value;
}

// Like ReadDouble, and it also rejects negative values and values beyond int. Example: "12a" or
// "-3" throws.
int ReadInt(const std::string& cell) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(cell.c_str(), &end, 10);
    if (end == cell.c_str() || *end != '\0' || errno == ERANGE || value < 0 ||
        value > std::numeric_limits<int>::max()) {
        throw std::invalid_argument("'" + cell + "' is no volume");
    }
    return int(value);
}

// "hh:mm:ss" or "hh:mm:ss.f...", into the record and as milliseconds of the day.
long long ReadTime(const std::string& cell, F& field) {
    // Looks at two characters; the size check before each call keeps these indices inside the
    // cell.
    const auto digits = [&](size_t at) {
        return std::isdigit(static_cast<unsigned char>(cell[at])) &&
               std::isdigit(static_cast<unsigned char>(cell[at + 1]));
    };
    // Accepts exactly 8 characters, or 10 to 12 with a '.' and one to three fraction characters
    // after it.
    if (cell.size() < 8 || !digits(0) || cell[2] != ':' || !digits(3) || cell[5] != ':' || !digits(6) ||
        (cell.size() > 8 && (cell[8] != '.' || cell.size() == 9 || cell.size() > 12))) {
        throw std::invalid_argument("'" + cell + "' is no time hh:mm:ss[.fff]");
    }
    int millisec = 0;
    // Fraction digits are weighted 100, 10, 1: ".5" gives 500, ".05" gives 50, ".123" gives 123.
    for (size_t at = 9, scale = 100; at < cell.size(); ++at, scale /= 10) {
        if (!std::isdigit(static_cast<unsigned char>(cell[at]))) {
            throw std::invalid_argument("'" + cell + "' is no time hh:mm:ss[.fff]");
        }
        millisec += int(scale) * (cell[at] - '0');
    }
    // stoi cannot fail here, since these positions were checked to be digits.
    const int hours = std::stoi(cell.substr(0, 2));
    const int minutes = std::stoi(cell.substr(3, 2));
    const int seconds = std::stoi(cell.substr(6, 2));
    // 24:00:00 and leap seconds are refused.
    if (hours > 23 || minutes > 59 || seconds > 59) {
        throw std::invalid_argument("'" + cell + "' is no time of day");
    }
    // Only "hh:mm:ss" goes into UpdateTime; the fraction goes to UpdateMillisec.
    CopyText(field.UpdateTime, cell.substr(0, 8));
    field.UpdateMillisec = millisec;
    // Example: 09:30:01.5 gives ((9*60+30)*60+1)*1000+500 = 34201500.
    return ((hours * 60LL + minutes) * 60 + seconds) * 1000 + millisec;
}

using Setter = std::function<void(F&, const std::string&)>;

// The Tick members a front's depth record carries, by name.
const std::map<std::string, Setter>& Setters() {
    // Built once, on first call; the map and the Setter pointers into it live for the whole
    // program.
    static const std::map<std::string, Setter> setters = [] {
        std::map<std::string, Setter> table;
        // auto member takes char arrays of any length for CopyText.
        const auto text = [&](const char* name, auto member) {
            table[name] = [member](F& f, const std::string& cell) { CopyText(f.*member, cell); };
        };
        const auto price = [&](const std::string& name, double F::*member) {
            table[name] = [member](F& f, const std::string& cell) { f.*member = ReadDouble(cell); };
        };
        const auto volume = [&](const std::string& name, int F::*member) {
            table[name] = [member](F& f, const std::string& cell) { f.*member = ReadInt(cell); };
        };
        text("ExchangeID", &F::ExchangeID);
        text("ExchangeInstID", &F::ExchangeInstID);
        text("TradingDay", &F::TradingDay);
        text("ActionDay", &F::ActionDay);
        price("PreClosePrice", &F::PreClosePrice);
        price("PreSettlementPrice", &F::PreSettlementPrice);
        price("PreOpenInterest", &F::PreOpenInterest);
        price("UpperLimitPrice", &F::UpperLimitPrice);
        price("LowerLimitPrice", &F::LowerLimitPrice);
        price("PreDelta", &F::PreDelta);
        price("CurrDelta", &F::CurrDelta);
        price("LastPrice", &F::LastPrice);
        price("AveragePrice", &F::AveragePrice);
        price("OpenPrice", &F::OpenPrice);
        price("HighestPrice", &F::HighestPrice);
        price("LowestPrice", &F::LowestPrice);
        price("Turnover", &F::Turnover);
        price("OpenInterest", &F::OpenInterest);
        price("ClosePrice", &F::ClosePrice);
        price("SettlementPrice", &F::SettlementPrice);
        volume("Volume", &F::Volume);
        // Level columns are numbered from 1, using MarketModel's member-pointer arrays by level.
        for (int level = 0; level < MarketModel::Levels; ++level) {
            const std::string n = std::to_string(level + 1);
            price("BidPrice" + n, MarketModel::BidPrices[level]);
            price("AskPrice" + n, MarketModel::AskPrices[level]);
            volume("BidVolume" + n, MarketModel::BidVolumes[level]);
            volume("AskVolume" + n, MarketModel::AskVolumes[level]);
        }
        return table;
    }();
    return setters;
}

// Drops a trailing CR from CRLF files. getline yields no cell after a final comma, so one is
// added: "a,b," gives three cells.
std::vector<std::string> Cells(std::string line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, ',')) {
        cells.push_back(cell);
    }
    if (!line.empty() && line.back() == ',') {
        cells.emplace_back();
    }
    return cells;
}

} // namespace

// Every listed double, Turnover and OpenInterest included, is set to NoPrice so that columns a
// file leaves out read as absent. The limit prices and PreSettlementPrice keep the template's
// values.
F EmptyQuote(const InstrumentListing& listing, const std::string& tradingDay) {
    F q = QuoteTemplate(listing, tradingDay);
    for (double* price :
         {&q.LastPrice,   &q.PreClosePrice, &q.PreOpenInterest, &q.OpenPrice,  &q.HighestPrice,
          &q.LowestPrice, &q.Turnover,      &q.OpenInterest,    &q.ClosePrice, &q.SettlementPrice,
          &q.PreDelta,    &q.CurrDelta,     &q.BidPrice1,       &q.AskPrice1,  &q.BidPrice2,
          &q.AskPrice2,   &q.BidPrice3,     &q.AskPrice3,       &q.BidPrice4,  &q.AskPrice4,
          &q.BidPrice5,   &q.AskPrice5,     &q.AveragePrice}) {
        *price = NoPrice;
    }
    return q;
}

std::vector<ReplayRow> ReadReplayFile(const std::string& path, const std::vector<InstrumentListing>& listings,
                                      const std::string& tradingDay) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("replay file " + path + ": cannot be read");
    }
    std::string line;
    size_t lineNumber = 0;
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error("replay file " + path + " line " + std::to_string(lineNumber) + ": " + what);
    };
    if (!std::getline(file, line)) {
        ++lineNumber;
        fail("no header");
    }
    ++lineNumber;
    const std::vector<std::string> header = Cells(line);
    int instrumentColumn = -1;
    int timeColumn = -1;
    // Indexed by column; null for InstrumentID, UpdateTime and any name the table lacks, so those
    // cells are skipped silently.
    std::vector<const Setter*> setters(header.size(), nullptr);
    for (size_t column = 0; column < header.size(); ++column) {
        if (header[column] == "InstrumentID") {
            instrumentColumn = int(column);
        } else if (header[column] == "UpdateTime") {
            timeColumn = int(column);
        } else {
            const auto found = Setters().find(header[column]);
            setters[column] = found == Setters().end() ? nullptr : &found->second;
        }
    }
    if (instrumentColumn < 0 || timeColumn < 0) {
        fail("the header names no InstrumentID or no UpdateTime column");
    }

    std::vector<ReplayRow> rows;
    // -1 marks that no tick is read yet; day holds the whole days added so far.
    long long first = -1;
    long long previous = 0;
    long long day = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        // Blank lines are skipped but still counted, so reported line numbers match the file.
        if (line.empty() || line == "\r") {
            continue;
        }
        const std::vector<std::string> cells = Cells(line);
        if (cells.size() != header.size()) {
            fail(std::to_string(cells.size()) + " cells for " + std::to_string(header.size()) + " columns");
        }
        ReplayRow row;
        const std::string& instrument = cells[size_t(instrumentColumn)];
        size_t index = 0;
        // First listing whose InstrumentID matches; the index is the row's Instrument.
        while (index < listings.size() && instrument != listings[index].Field.InstrumentID) {
            ++index;
        }
        if (index == listings.size()) {
            fail("'" + instrument + "' is no instrument of this front");
        }
        row.Instrument = index;
        // A fresh quote each row, so no value carries over from an earlier tick.
        row.Field = EmptyQuote(listings[index], tradingDay);
        try {
            const long long time = ReadTime(cells[size_t(timeColumn)], row.Field);
            for (size_t column = 0; column < cells.size(); ++column) {
                if (setters[column] != nullptr && !cells[column].empty()) {
                    (*setters[column])(row.Field, cells[column]);
                }
            }
            if (first < 0) {
                first = time;
            } else if (time + day < previous) {
                day += MillisecondsPerDay;
            }
            previous = time + day;
            row.OffsetMs = previous - first;
        } catch (const std::invalid_argument& error) {
            // Parse errors become runtime_error with this line's number.
            fail(error.what());
        }
        rows.push_back(row);
    }
    // A file with a header but no tick rows is refused.
    if (rows.empty()) {
        fail("no tick");
    }
    return rows;
}

} // namespace Sim
} // namespace Tesmora
