// WallClock: calendar arithmetic, the ISO text form and the stored tick encoding of instants.
//
// Calendar conversions use the days-from-civil / civil-from-days method on 400-year eras, which is
// exact for the proleptic Gregorian calendar and needs no tables. Depends on <chrono> for the system
// time and on POSIX localtime_r for the machine's local offset.
#include "platform/services/WallClock.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "platform/services/Check.h"

namespace cs {
namespace {

// Converts between calendar dates, ISO texts, stored tick texts and instants counted in ticks from
// 0001-01-01. An instant is UTC ticks plus the local offset in seconds; wall time is their sum,
// and the code moves between the two by adding or subtracting that offset. ParseIsoLocal and
// FormatIsoLocal go through the civil-date helpers, while EncodeLocalTicks and DecodeTicksToUtc
// pack ticks and a kind into one 64-bit number. ElapsedSeconds decodes such a number and compares
// it with a current instant.
constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kDaysToUnixEpoch = 719'162;
// The top two bits of a stored number tell its kind and the other 62 hold the ticks. This one is
// also the sign bit, so texts from EncodeLocalTicks are negative numbers.
constexpr uint64_t kLocalKindBit = uint64_t{1} << 63;
constexpr uint64_t kUtcKindBit = uint64_t{1} << 62;
constexpr uint64_t kTicksMask = kUtcKindBit - 1;  // the low 62 bits
// Last tick of 9999-12-31.
constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;
// A local-kind field above this is a UTC instant just before year 1 that was wrapped (see
// EncodeLocalTicks); the midpoint leaves room for local times of 9999-12-31 west of Greenwich.
constexpr int64_t kWrapThreshold = kMaxTicks / 2 + static_cast<int64_t>(kUtcKindBit / 2);

// Division rounding down, where C++ rounds toward zero: FloorDiv(-1, 12) is -1, not 0. Dates
// before an epoch need this to land in the earlier year, era or day.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) {
        --quotient;
    }
    return quotient;
}

// Days since 1970-01-01 of a civil date; month must be 1..12, day may be outside its month.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end, where it shifts no other month.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    // Gives 0 for 1 March and 306 for 1 January: (153 * 10 + 2) / 5 = 306. The day is simply
    // added, which is why one outside its month still works.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

struct CivilDate {
    int64_t year = 1;
    int month = 1;
    int day = 1;
};

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras; a change to one
// must be matched in the other.
CivilDate CivilFromDays(int64_t daysSinceUnixEpoch) {
    const int64_t shifted = daysSinceUnixEpoch + 719'468;
    const int64_t era = FloorDiv(shifted, 146'097);
    const int64_t dayOfEra = shifted - era * 146'097;
    // The corrections take out the leap days before dividing by 365. For the era's last day,
    // 146096, they give (146096 - 100 + 4 - 1) / 365 = 399; a plain division would give 400, a
    // year outside the era.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    date.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table, so it must already be known to be 1..12.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads exactly `width` decimal digits at `pos`; no signs, no spaces.
std::optional<int> ReadDigits(std::string_view text, size_t pos, size_t width) {
    if (pos + width > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (size_t i = pos; i < pos + width; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Returns seconds east of UTC for an empty suffix, "Z", ±HH:MM or ±HH:MM:SS; other forms,
// fractional seconds among them, give nullopt. "+05:30" gives 19800 and "-01:00" gives -3600.
std::optional<int32_t> ParseOffsetSuffix(std::string_view suffix) {
    if (suffix.empty()) {
        return 0;
    }
    if (suffix == "Z") {
        return 0;
    }
    // The lengths are settled first, so the fixed positions read below exist.
    if (suffix.size() != 6 && suffix.size() != 9) {
        return std::nullopt;
    }
    if ((suffix[0] != '+' && suffix[0] != '-') || suffix[3] != ':') {
        return std::nullopt;
    }
    const auto hours = ReadDigits(suffix, 1, 2);
    const auto minutes = ReadDigits(suffix, 4, 2);
    std::optional<int> seconds = 0;
    if (suffix.size() == 9) {
        seconds = suffix[6] == ':' ? ReadDigits(suffix, 7, 2) : std::nullopt;
    }
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) {
        return std::nullopt;
    }
    const int32_t magnitude = *hours * 3600 + *minutes * 60 + *seconds;
    return suffix[0] == '-' ? -magnitude : magnitude;
}

}  // namespace

// Parts outside their usual range carry over instead of failing. Month 14 of 2023 becomes February
// 2024, and month 0 becomes December of the year before; days, hours, minutes and seconds are just
// added on.
int64_t TicksFromCivil(int year, int month, int day, int hour, int minute, int second) {
    // Carry the month into the year first so DaysFromCivil only ever sees 1..12.
    const int64_t monthIndex = int64_t{month} - 1;
    const int64_t normalYear = int64_t{year} + FloorDiv(monthIndex, 12);
    const int64_t normalMonth = monthIndex - FloorDiv(monthIndex, 12) * 12 + 1;
    const int64_t days = DaysFromCivil(normalYear, normalMonth, day) + kDaysToUnixEpoch;
    const int64_t seconds = int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
    return days * kTicksPerDay + seconds * kTicksPerSecond;
}

WallInstant SystemWallClock::Now() const {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>;
    const auto now = std::chrono::system_clock::now();
    // Floor, not truncation, so a time before 1970 also rounds to the earlier tick.
    const int64_t sinceUnixEpoch = std::chrono::floor<Ticks>(now.time_since_epoch()).count();
    WallInstant instant;
    instant.utcTicks = kDaysToUnixEpoch * kTicksPerDay + sinceUnixEpoch;
    // The offset is looked up for the same instant that gave the ticks, so daylight saving time in
    // force then is included.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local = {};
    if (localtime_r(&seconds, &local) != nullptr) {
        instant.offsetSeconds = static_cast<int32_t>(local.tm_gmtoff);
    }
    return instant;
}

void ManualWallClock::Advance(double seconds) {
    // Not finite: the clock stays where it is.
    if (!CS_CHECK(std::isfinite(seconds), "ManualWallClock::Advance needs a finite number of seconds") || TryAdvance(seconds)) {
        return;
    }
    // TryAdvance refused the step as out of range, so the clock stops at the first or last tick of
    // local time. The offset is then subtracted, because the range applies to wall time while the
    // field holds UTC.
    const int64_t localEnd = seconds < 0.0 ? 0 : kMaxTicks;
    now_.utcTicks = localEnd - int64_t{now_.offsetSeconds} * kTicksPerSecond;
}

// Moves the clock only if the resulting local time stays within 0..kMaxTicks; on false it is
// unchanged. A step under half a tick rounds to nothing and still returns true.
bool ManualWallClock::TryAdvance(double seconds) {
    if (!std::isfinite(seconds)) {
        return false;
    }
    // A first test in doubles keeps the exact one below far from int64 overflow.
    const double ticks = seconds * static_cast<double>(kTicksPerSecond);
    const double local = static_cast<double>(now_.utcTicks) + static_cast<double>(now_.offsetSeconds) * kTicksPerSecond;
    // Doubles of this size are hundreds of ticks apart. The margin lets a result near either end
    // through to the exact integer test instead of refusing it on a rounding error.
    constexpr double kMargin = 1e9;
    // Written as a negated "inside" test, which also refuses a tick count that overflowed to
    // infinity.
    if (!(local + ticks >= -kMargin && local + ticks <= static_cast<double>(kMaxTicks) + kMargin)) {
        return false;
    }
    const int64_t step = std::llround(ticks);
    const int64_t target = now_.LocalTicks() + step;
    if (target < 0 || target > kMaxTicks) {
        return false;
    }
    now_.utcTicks += step;
    return true;
}

std::optional<WallInstant> ParseIsoLocal(std::string_view text) {
    // The length test has to come first, as the rest index up to position 16.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    const auto year = ReadDigits(text, 0, 4);
    const auto month = ReadDigits(text, 5, 2);
    const auto day = ReadDigits(text, 8, 2);
    const auto hour = ReadDigits(text, 11, 2);
    const auto minute = ReadDigits(text, 14, 2);
    const auto second = ReadDigits(text, 17, 2);
    const auto offset = ParseOffsetSuffix(text.substr(19));
    if (!year || !month || !day || !hour || !minute || !second || !offset) {
        return std::nullopt;
    }
    // The month is checked before DaysInMonth is called with it; the short-circuit order matters.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) ||
        *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    WallInstant instant;
    instant.offsetSeconds = *offset;
    // The text gives wall time, so the offset is subtracted: 2024-03-01T05:30:00+05:30 is midnight
    // UTC on 1 March.
    instant.utcTicks = TicksFromCivil(*year, *month, *day, *hour, *minute, *second) -
                       int64_t{*offset} * kTicksPerSecond;
    return instant;
}

std::string FormatIsoLocal(const WallInstant& instant) {
    const int64_t local = instant.LocalTicks();
    // Rounding down keeps secondOfDay from going negative if the local time is before tick 0.
    // Fractions of a second are dropped.
    const int64_t days = FloorDiv(local, kTicksPerDay);
    const int64_t secondOfDay = (local - days * kTicksPerDay) / kTicksPerSecond;
    const CivilDate date = CivilFromDays(days - kDaysToUnixEpoch);
    char buffer[64] = {};
    int length = std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02d",
                               static_cast<long long>(date.year), date.month, date.day,
                               static_cast<int>(secondOfDay / 3600),
                               static_cast<int>(secondOfDay / 60 % 60),
                               static_cast<int>(secondOfDay % 60));
    // A zero offset writes no suffix, which ParseOffsetSuffix reads back as 0. An offset of -12600
    // is written as "-03:30".
    if (instant.offsetSeconds != 0 && length > 0) {
        const int64_t magnitude = std::abs(int64_t{instant.offsetSeconds});
        length += std::snprintf(buffer + length, sizeof buffer - static_cast<size_t>(length),
                                "%c%02d:%02d", instant.offsetSeconds < 0 ? '-' : '+',
                                static_cast<int>(magnitude / 3600),
                                static_cast<int>(magnitude / 60 % 60));
        if (magnitude % 60 != 0) {
            std::snprintf(buffer + length, sizeof buffer - static_cast<size_t>(length), ":%02d",
                          static_cast<int>(magnitude % 60));
        }
    }
    return buffer;
}

std::string EncodeLocalTicks(const WallInstant& now) {
    // An instant on 0001-01-01 local time east of Greenwich lies before tick 0 in UTC; keeping only the
    // low 62 bits wraps it into the unused top of the field (2^62 + ticks), and DecodeTicksToUtc unwraps it.
    const uint64_t bits = (static_cast<uint64_t>(now.utcTicks) & kTicksMask) | kLocalKindBit;
    // The number holds UTC ticks despite its local kind, and the offset itself is not stored.
    return std::to_string(static_cast<int64_t>(bits));
}

std::optional<int64_t> DecodeTicksToUtc(std::string_view text, int32_t localOffsetSeconds) {
    int64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be one number: trailing characters, a leading space or a plus sign make
    // it nullopt.
    if (error != std::errc{} || stop != end || text.empty()) {
        return std::nullopt;
    }
    const uint64_t bits = static_cast<uint64_t>(value);
    const int64_t ticks = static_cast<int64_t>(bits & kTicksMask);
    if ((bits & kLocalKindBit) != 0) {
        // UTC tick -1 is stored as 2^62 - 1, which is above the threshold, so 2^62 is subtracted
        // to give -1 again. Ticks of ordinary dates lie below it and pass unchanged.
        return ticks > kWrapThreshold ? ticks - static_cast<int64_t>(kUtcKindBit) : ticks;
    }
    if ((bits & kUtcKindBit) != 0) {
        return ticks;
    }
    // With neither kind bit set the ticks are wall time, so the caller's offset turns them into
    // UTC. This is the one case that uses localOffsetSeconds.
    return ticks - int64_t{localOffsetSeconds} * kTicksPerSecond;
}

// Whole seconds from the stored instant to `now`, rounded down, or nullopt for a text that does
// not decode. The result is negative when the stored instant is later: half a second ahead gives
// -1.
std::optional<int64_t> ElapsedSeconds(std::string_view storedText, const WallInstant& now) {
    const auto stored = DecodeTicksToUtc(storedText, now.offsetSeconds);
    if (!stored) {
        return std::nullopt;
    }
    // Only a clock set to an absurd instant can overflow the difference; saturate rather than wrap.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // The sign of *stored is tested first so that the sum in the comparison cannot itself
    // overflow; the mirrored test below relies on the same order.
    if (*stored > 0 && now.utcTicks < kMin + *stored) {
        return FloorDiv(kMin, kTicksPerSecond);
    }
    if (*stored < 0 && now.utcTicks > kMax + *stored) {
        return FloorDiv(kMax, kTicksPerSecond);
    }
    return FloorDiv(now.utcTicks - *stored, kTicksPerSecond);
}

// Plain ticks without a kind bit, so DecodeTicksToUtc reads this date as local wall time.
std::string OldDefaultTicksText() {
    return std::to_string(TicksFromCivil(1922, 3, 1, 0, 0, 0));
}

}  // namespace cs
