#pragma once

#include <string>

namespace Tesmora {
namespace Sim {

// The wall clock as the records carry it: local date "YYYYMMDD" and time
// "hh:mm:ss" with milliseconds. Any thread.
struct WallTime {
    std::string Date;
    std::string Time;
    int Millisec = 0;
};

WallTime Now();
// The local wall clock's seconds after midnight.
int SecondOfDay();
// The weekday after a "YYYYMMDD" date; the text unchanged when it is no date.
std::string NextWeekday(const std::string& date);

} // namespace Sim
} // namespace Tesmora
