/*
 * Reads the local wall clock for the time stamps the records carry and steps a trading date past
 * weekends. localtime_r and mktime do all the time-zone and calendar work.
 */
#include "sim/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace Tesmora {
namespace Sim {

namespace {

std::tm LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one, which is what lets any
    // thread call these functions.
    localtime_r(&seconds, &local);
    return local;
}

} // namespace

WallTime Now() {
    const auto now = std::chrono::system_clock::now();
    const std::tm local = LocalTime(now);
    char date[16];
    char time[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    WallTime wall;
    wall.Date = date;
    wall.Time = time;
    wall.Millisec =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return wall;
}

int SecondOfDay() {
    const std::tm local = LocalTime(std::chrono::system_clock::now());
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::string NextWeekday(const std::string& date) {
    std::tm day{};
    // Only text of exactly eight characters that yields three numbers is treated as a date;
    // anything else comes back unchanged.
    if (date.size() != 8 ||
        std::sscanf(date.c_str(), "%4d%2d%2d", &day.tm_year, &day.tm_mon, &day.tm_mday) != 3) {
        return date;
    }
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    day.tm_hour = 12; // away from any daylight-saving edge
    day.tm_isdst = -1;
    do {
        ++day.tm_mday;
        // mktime carries an overflowing day into the next month or year. From a Friday, the loop
        // passes Saturday (6) and Sunday (0) and stops on Monday.
        std::mktime(&day); // normalises the date and sets the weekday
    } while (day.tm_wday == 0 || day.tm_wday == 6);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &day);
    return text;
}

} // namespace Sim
} // namespace Tesmora
