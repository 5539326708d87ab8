// WallClock: the game's only source of calendar time, and the text form in which instants are stored.
//
// Game code never reads the system clock; it asks a WallClock, so tests and the headless runner can
// drive time by hand (ManualWallClock) while the real game uses SystemWallClock. Instants are counted
// in 100-ns ticks since 0001-01-01T00:00:00 on the proleptic Gregorian calendar, UTC, together with the
// local offset that applied when the instant was taken.
//
// Stored time stamps ("StartHour", "StartDate") are the decimal text of a signed 64-bit value whose two
// top bits say how to read the remaining 62 bits of ticks:
//   bit 63 set            -> "local" kind: the ticks are UTC (written by EncodeLocalTicks; the text begins with '-')
//   bit 62 set, 63 clear  -> "UTC" kind: the ticks are UTC
//   neither               -> "unspecified" kind: the ticks are a local wall time, no zone attached
// Limits: instants are meaningful for years 1..9999. Sub-second offsets are kept but printed only to the
// second. The free functions are pure; a ManualWallClock belongs to one thread. Depends only on the C++
// library and POSIX localtime_r.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cs {

constexpr int64_t kTicksPerSecond = 10'000'000;

struct WallInstant {
    int64_t utcTicks = 0;       // 100-ns ticks since 0001-01-01T00:00:00 UTC
    int32_t offsetSeconds = 0;  // local wall time = utcTicks + offsetSeconds * kTicksPerSecond

    int64_t LocalTicks() const { return utcTicks + int64_t{offsetSeconds} * kTicksPerSecond; }
    friend bool operator==(const WallInstant&, const WallInstant&) = default;
};

// Ticks of a civil date and time, with no zone applied. Fields are not range-checked; values outside
// their range carry over arithmetically (month 13 is January of the next year, hour 24 the next
// midnight, day 0 the last day of the previous month). Use ParseIsoLocal for untrusted text.
int64_t TicksFromCivil(int year, int month, int day, int hour, int minute, int second);

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallInstant Now() const = 0;
};

// The machine's real time, with the local offset in force at that moment (daylight saving included).
class SystemWallClock final : public WallClock {
public:
    WallInstant Now() const override;
};

// Time that moves only when told to; for tests, replays and the headless runner.
class ManualWallClock final : public WallClock {
public:
    ManualWallClock() = default;
    explicit ManualWallClock(WallInstant start) : now_(start) {}

    WallInstant Now() const override { return now_; }
    void Set(WallInstant instant) { now_ = instant; }
    // Moves UTC time by the given seconds (negative goes back, as when a player changes the device
    // clock), rounded to the nearest tick so repeated small steps do not drift. Non-finite is ignored.
    // The clock stops at the first and last instant of years 1..9999 (local time) rather than pass them.
    void Advance(double seconds);
    // The same move, only when it stays within years 1..9999 of local time, the range every text
    // form of an instant can show: false, and the clock unchanged, when it would leave it.
    bool TryAdvance(double seconds);

private:
    WallInstant now_ = {};
};

// "YYYY-MM-DDTHH:MM:SS" as local time, optionally followed by "Z", "+HH:MM" or "-HH:MM" (also
// "+HH:MM:SS"), which sets the offset; without a suffix the offset is 0. Strict: fixed widths, year
// 1..9999, real calendar days, 00..23 hours, 00..59 minutes and seconds, offsets below 24 hours.
// Returns nullopt for anything else.
std::optional<WallInstant> ParseIsoLocal(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS" of the local wall time (fractions of a second are dropped), followed by
// "+HH:MM" / "-HH:MM" (and ":SS" if the offset has seconds) when the offset is not zero.
std::string FormatIsoLocal(const WallInstant& instant);

// The stored form of an instant: its UTC ticks with bit 63 set ("local" kind), as decimal text.
std::string EncodeLocalTicks(const WallInstant& now);

// UTC ticks of a stored time stamp, reading its kind as described above; an "unspecified" value is a
// local wall time and localOffsetSeconds converts it. Text that is not exactly a decimal int64 (empty,
// spaces, '+', junk, overflow) returns nullopt: callers treat it as an absent value.
std::optional<int64_t> DecodeTicksToUtc(std::string_view text, int32_t localOffsetSeconds);

// Whole seconds from the stored instant to now, rounded toward minus infinity (a stamp half a second in
// the future reads -1). Unspecified stamps are read in now's offset. nullopt when the text does not parse.
std::optional<int64_t> ElapsedSeconds(std::string_view storedText, const WallInstant& now);

// 1922-03-01T00:00:00 of unspecified kind, as stored text: the default a reader passes when it wants a
// missing stamp to look long expired.
std::string OldDefaultTicksText();

}  // namespace cs
