// Tests of WallClock: calendar ticks, the ISO text form, the stored tick encoding and both clocks.
//
// Expected tick counts are computed a second way, from std::chrono's calendar, never from the code
// under test. The system clock test switches TZ to fixed POSIX zones, so it needs no zone database.
// Depends on GoogleTest and the C++20 <chrono> calendar.
#include "platform/services/WallClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace cs {
namespace {

using namespace std::chrono;

// Checks the conversions between calendar fields, ISO text, stored decimal text and a WallInstant,
// which pairs UTC ticks with an offset in seconds. Ticks count from 0001-01-01, and local time is
// UTC plus the offset; the tests on text, storage and clock limits all lean on that sum.
// ChronoTicks supplies the expected values, and a few literals pin the scale. The manual clock is
// moved by hand, while the system clock is compared with real time under a temporary TZ.
constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

// Ticks by std::chrono: whole days between the two civil dates, plus the time of day.
int64_t ChronoTicks(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
    // Only real dates may be passed in, because the calendar types do not carry a month 13 into
    // the next year. Widening hh to 64 bits first keeps the sum in 64-bit arithmetic. For
    // 1970-01-01 the difference is 719,162 days.
    const auto days = (sys_days{year{y} / month{m} / day{d}} - sys_days{year{1} / January / 1}).count();
    return int64_t{days} * kTicksPerDay + (int64_t{hh} * 3600 + mm * 60 + ss) * kTicksPerSecond;
}

TEST(WallClockTest, TicksFromCivilMatchesKnownValues) {
    // Worked by hand: 1921 whole years of 365 days plus 465 leap days, then 31 + 28 days of 1922.
    EXPECT_EQ(TicksFromCivil(1922, 3, 1, 0, 0, 0), (1921 * 365 + 465 + 59) * kTicksPerDay);
    // The literals pin the tick size, which the other checks merely take from kTicksPerSecond:
    // 701,689 days * 86,400 seconds * 10,000,000 ticks gives this number, so one tick is 100
    // nanoseconds.
    EXPECT_EQ(TicksFromCivil(1922, 3, 1, 0, 0, 0), 606'259'296'000'000'000);
    EXPECT_EQ(TicksFromCivil(1970, 1, 1, 0, 0, 0), 621'355'968'000'000'000);  // the Unix epoch
    EXPECT_EQ(TicksFromCivil(1, 1, 1, 0, 0, 0), 0);

    struct Case { int y; unsigned m; unsigned d; int hh; int mm; int ss; };
    // The dates sit around the leap year rules: 1600 and 2000 have a 29 February, and 1900 goes
    // from the 28th straight to 1 March. 2038-01-19 03:14:08 is one second more than a signed
    // 32-bit Unix time can hold.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 1},       {1, 12, 31, 23, 59, 59}, {1600, 2, 29, 12, 0, 0},
        {1900, 2, 28, 6, 30, 0},  {1900, 3, 1, 0, 0, 0},   {2000, 2, 29, 23, 0, 0},
        {2024, 2, 29, 8, 15, 42}, {2038, 1, 19, 3, 14, 8}, {9999, 12, 31, 23, 59, 59},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TicksFromCivil(c.y, static_cast<int>(c.m), static_cast<int>(c.d), c.hh, c.mm, c.ss),
                  ChronoTicks(c.y, c.m, c.d, c.hh, c.mm, c.ss))
            << c.y << "-" << c.m << "-" << c.d;
    }
}

// Fields out of range roll over into the next larger one, so month 0 is December of the year
// before and day 0 is the last day of the previous month. ParseIsoLocal must refuse such fields,
// so it cannot rely on this function to notice them.
TEST(WallClockTest, TicksFromCivilCarriesOutOfRangeFields) {
    EXPECT_EQ(TicksFromCivil(2023, 13, 1, 0, 0, 0), ChronoTicks(2024, 1, 1));
    EXPECT_EQ(TicksFromCivil(2024, 0, 1, 0, 0, 0), ChronoTicks(2023, 12, 1));
    EXPECT_EQ(TicksFromCivil(2024, 3, 0, 0, 0, 0), ChronoTicks(2024, 2, 29));
    EXPECT_EQ(TicksFromCivil(2024, 2, 28, 24, 0, 0), ChronoTicks(2024, 2, 29));
}

TEST(WallClockTest, ParseIsoLocalReadsValidText) {
    struct Case { const char* text; int64_t localTicks; int32_t offset; };
    // The clock time in the text is local, and UTC is found by subtracting the offset: 00:00 at
    // -05:30 is 05:30 UTC. No suffix and Z both read as offset 0. An offset may carry seconds, as
    // 00:09:21 = 561 does.
    const Case cases[] = {
        {"2024-02-29T23:59:59", ChronoTicks(2024, 2, 29, 23, 59, 59), 0},
        {"2000-02-29T00:00:00Z", ChronoTicks(2000, 2, 29), 0},
        {"0001-01-01T00:00:00", 0, 0},
        {"9999-12-31T23:59:59+14:00", ChronoTicks(9999, 12, 31, 23, 59, 59), 14 * 3600},
        {"1922-03-01T00:00:00-05:30", ChronoTicks(1922, 3, 1), -(5 * 3600 + 1800)},
        {"2024-06-01T12:00:00+05:45", ChronoTicks(2024, 6, 1, 12), 5 * 3600 + 45 * 60},
        {"2024-06-01T12:00:00+00:09:21", ChronoTicks(2024, 6, 1, 12), 561},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseIsoLocal(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->offsetSeconds, c.offset) << c.text;
        EXPECT_EQ(parsed->LocalTicks(), c.localTicks) << c.text;
        EXPECT_EQ(parsed->utcTicks, c.localTicks - int64_t{c.offset} * kTicksPerSecond) << c.text;
    }
}

TEST(WallClockTest, ParseIsoLocalRejectsBadText) {
    // Every field has a fixed width, the letters are upper case, and nothing may stand before or
    // after. "+024" has the right width for a year, but a number parser that accepts a sign would
    // let it through.
    const char* const cases[] = {
        "",
        "2024-02-30T00:00:00",        // no such day
        "2023-02-29T00:00:00",        // not a leap year
        "1900-02-29T00:00:00",        // century, not a leap year
        "2024-13-01T00:00:00",
        "2024-00-10T00:00:00",
        "2024-01-00T00:00:00",
        "0000-01-01T00:00:00",        // before year 1
        "2024-01-01T24:00:00",
        "2024-01-01T12:60:00",
        "2024-01-01T12:00:60",        // leap seconds are not kept
        "2024-01-01 12:00:00",
        "2024-01-01t12:00:00",
        "2024-1-01T12:00:00",
        " 2024-01-01T12:00:00",
        "2024-01-01T12:00:00 ",
        "2024-01-01T12:00:0",
        "2024-01-01T12:00:00z",
        "2024-01-01T12:00:00+",
        "2024-01-01T12:00:00+0530",
        "2024-01-01T12:00:00+24:00",
        "2024-01-01T12:00:00+05:60",
        "2024-01-01T12:00:00+05:30Z",
        "2024-01-01T12:00:00.5",
        "+024-01-01T12:00:00",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(ParseIsoLocal(text).has_value()) << '"' << text << '"';
    }
}

TEST(WallClockTest, FormatIsoLocalWritesLocalTimeAndOffset) {
    struct Case { WallInstant instant; const char* text; };
    // The first two cases cross midnight, and the end of February, in either direction: 02:00 UTC
    // at -5 hours is 21:00 the day before. Offset 0 is written with no suffix, and seconds appear
    // in an offset only when it has some.
    const Case cases[] = {
        {{ChronoTicks(2024, 3, 1, 2), -5 * 3600}, "2024-02-29T21:00:00-05:00"},
        {{ChronoTicks(2024, 2, 29, 23), 3600 + 1800}, "2024-03-01T00:30:00+01:30"},
        {{ChronoTicks(1922, 3, 1) + kTicksPerSecond - 1, 0}, "1922-03-01T00:00:00"},  // fractions drop
        {{ChronoTicks(9999, 12, 31, 23, 59, 59), 0}, "9999-12-31T23:59:59"},
        {{0, 0}, "0001-01-01T00:00:00"},
        {{ChronoTicks(2024, 6, 1, 12), 561}, "2024-06-01T12:09:21+00:09:21"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatIsoLocal(c.instant), c.text);
        const auto parsed = ParseIsoLocal(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        // The round trip compares texts and not instants, because formatting has already dropped
        // any fraction of a second.
        EXPECT_EQ(FormatIsoLocal(*parsed), c.text);
    }
}

TEST(WallClockTest, EncodedTicksDecodeToTheSameInstant) {
    // The limits apply to local time, so the UTC ticks may lie beyond year 9999 or below zero.
    // Both must survive encoding, as must the fraction of a second that the ISO text drops.
    const WallInstant cases[] = {
        {ChronoTicks(2024, 2, 29, 8, 15, 42) + 1234567, -8 * 3600},
        {ChronoTicks(2024, 2, 29, 8, 15, 42), 5 * 3600 + 45 * 60},
        {ChronoTicks(1922, 3, 1), 0},
        {ChronoTicks(9999, 12, 31, 23, 59, 59) + kTicksPerSecond - 1, 14 * 3600},
        {ChronoTicks(9999, 12, 31, 23, 59, 59) + 12 * 3600 * kTicksPerSecond, -12 * 3600},  // UTC in year 10000
        {0, 0},
        {-14 * 3600 * kTicksPerSecond, 14 * 3600},  // 0001-01-01T00:00:00+14:00 lies before tick 0 in UTC
        {1, 0},
    };
    for (const WallInstant& instant : cases) {
        const std::string text = EncodeLocalTicks(instant);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.front(), '-') << text;
        // A local-kind stamp carries UTC: the reader's own offset plays no part.
        for (const int32_t readerOffset : {0, -11 * 3600, 9 * 3600}) {
            EXPECT_EQ(DecodeTicksToUtc(text, readerOffset), instant.utcTicks) << text;
        }
    }
}

TEST(WallClockTest, DecodeTicksToUtcHonoursTheKindBits) {
    const int64_t ticks = ChronoTicks(2024, 6, 1, 12);
    const int32_t offset = 2 * 3600;
    const uint64_t bit63 = uint64_t{1} << 63;
    const uint64_t bit62 = uint64_t{1} << 62;
    // The stored form is a signed decimal, so a value with bit 63 set is written as a negative
    // number.
    auto text = [](uint64_t bits) { return std::to_string(static_cast<int64_t>(bits)); };

    // The two top bits give the kind and the 62 below them the ticks. With either top bit set, the
    // ticks are already UTC and the offset is ignored. With both clear, noon read at +2 hours
    // becomes 10:00 UTC.
    EXPECT_EQ(DecodeTicksToUtc(text(static_cast<uint64_t>(ticks) | bit63), offset), ticks);
    EXPECT_EQ(DecodeTicksToUtc(text(static_cast<uint64_t>(ticks) | bit63 | bit62), offset), ticks);
    EXPECT_EQ(DecodeTicksToUtc(text(static_cast<uint64_t>(ticks) | bit62), offset), ticks);
    // Unspecified: a local wall time, shifted by the reader's offset.
    EXPECT_EQ(DecodeTicksToUtc(std::to_string(ticks), offset), ticks - offset * kTicksPerSecond);
    EXPECT_EQ(DecodeTicksToUtc(std::to_string(ticks), -offset), ticks + offset * kTicksPerSecond);
    EXPECT_EQ(OldDefaultTicksText(), std::to_string(ChronoTicks(1922, 3, 1)));
}

TEST(WallClockTest, TextThatIsNotAWholeNumberReadsAsAbsent) {
    // The first two long numbers lie one past each end of the signed 64-bit range. They must read
    // as absent and not wrap or stick at the limit.
    const char* const cases[] = {
        "", " ", "-", "--1", "+5", " 123", "123 ", "12a", "0x10", "1e5", "1.0",
        "9223372036854775808", "-9223372036854775809", "99999999999999999999999",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(DecodeTicksToUtc(text, 0).has_value()) << '"' << text << '"';
        EXPECT_FALSE(ElapsedSeconds(text, WallInstant{}).has_value()) << '"' << text << '"';
    }
    // The largest signed value has bit 63 clear and all others set, so it reads as UTC, and its
    // ticks are the low 62 bits.
    EXPECT_EQ(DecodeTicksToUtc("9223372036854775807", 0), int64_t{0x3FFFFFFFFFFFFFFF});
    // The length of 3 includes the zero byte. A parser that stopped there, as C string functions
    // do, would wrongly accept "-1".
    EXPECT_EQ(DecodeTicksToUtc(std::string_view("-1\0", 3), 0), std::nullopt);
}

TEST(WallClockTest, ElapsedSecondsRoundsTowardMinusInfinity) {
    const WallInstant now{ChronoTicks(2024, 6, 1, 12), 2 * 3600};
    struct Case { int64_t storedUtc; int64_t seconds; };
    // Division has to round down and not toward zero: a stamp one tick in the future gives -1,
    // where truncation would give 0. In the past, 90.5 seconds gives 90.
    const Case cases[] = {
        {now.utcTicks, 0},
        {now.utcTicks - 1, 0},
        {now.utcTicks - 90 * kTicksPerSecond - kTicksPerSecond / 2, 90},
        {now.utcTicks - 8 * 3600 * kTicksPerSecond, 8 * 3600},
        {now.utcTicks + 1, -1},
        {now.utcTicks + kTicksPerSecond / 2, -1},
        {now.utcTicks + kTicksPerSecond, -1},
        {now.utcTicks + kTicksPerSecond + 1, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ElapsedSeconds(EncodeLocalTicks({c.storedUtc, now.offsetSeconds}), now), c.seconds);
    }
    // A clock set to an absurd instant saturates instead of overflowing.
    const WallInstant absurd{std::numeric_limits<int64_t>::min(), 0};
    // The true difference is below the 64-bit range and is held at its minimum. Division truncates
    // that to -922,337,203,685 seconds, and the extra -1 rounds it down.
    EXPECT_EQ(ElapsedSeconds(std::to_string(int64_t{1} << 61), absurd),
              std::numeric_limits<int64_t>::min() / kTicksPerSecond - 1);
}

TEST(WallClockTest, OldDefaultReadsAsLongExpired) {
    // The old default is a local wall time: from 1922-03-01 00:00 to now's local 2024-06-01 12:00.
    const WallInstant now{ChronoTicks(2024, 6, 1, 12) - 2 * 3600 * kTicksPerSecond, 2 * 3600};
    const int64_t days = (sys_days{2024y / June / 1} - sys_days{1922y / March / 1}).count();
    EXPECT_EQ(ElapsedSeconds(OldDefaultTicksText(), now), days * 86'400 + 12 * 3600);
    // The span is 37,348 days and 12 hours, or 3,226,910,400 seconds, which is more than a signed
    // 32-bit integer holds.
    EXPECT_GT(*ElapsedSeconds(OldDefaultTicksText(), now), int64_t{3'000'000'000});
}

TEST(WallClockTest, ManualClockMovesOnlyWhenTold) {
    ManualWallClock clock({ChronoTicks(2024, 6, 1, 12), -4 * 3600});
    const WallClock& asClock = clock;
    const WallInstant start = asClock.Now();
    EXPECT_EQ(asClock.Now(), start);

    clock.Advance(0.5);
    clock.Advance(0.5);
    EXPECT_EQ(asClock.Now().utcTicks, start.utcTicks + kTicksPerSecond);
    EXPECT_EQ(asClock.Now().offsetSeconds, -4 * 3600);
    for (int i = 0; i < 1000; ++i) {
        clock.Advance(1.0 / 60.0);  // a thousand frames must not drift by more than rounding allows
    }
    // A step of 1/60 second is 166,666.67 ticks. If each step is off by less than one tick, a
    // thousand steps stay within the 1,000 allowed.
    EXPECT_NEAR(static_cast<double>(asClock.Now().utcTicks - start.utcTicks),
                (1.0 + 1000.0 / 60.0) * kTicksPerSecond, 1000.0);
    clock.Set(start);
    clock.Advance(1e-7);
    EXPECT_EQ(asClock.Now().utcTicks, start.utcTicks + 1);
    clock.Advance(-3.0);
    EXPECT_EQ(asClock.Now().utcTicks, start.utcTicks + 1 - 3 * kTicksPerSecond);
}

TEST(WallClockTest, ManualClockStaysWithinYearsOneToNineThousandNineHundredNinetyNine) {
    // West of Greenwich: the limits are on local time, which every text form shows.
    const int32_t offset = -5 * 3600;
    const int64_t lastLocal = ChronoTicks(9999, 12, 31, 23, 59, 59) + kTicksPerSecond - 1;
    // Local time starts at 23:59:00, though UTC is already in year 10000. Adding 59 seconds still
    // fits, and one more second would leave year 9999 locally. TryAdvance refuses such a move,
    // while Advance goes as far as the limit.
    ManualWallClock clock({ChronoTicks(9999, 12, 31, 23, 59, 0) - offset * kTicksPerSecond, offset});
    EXPECT_TRUE(clock.TryAdvance(59.0));
    EXPECT_EQ(FormatIsoLocal(clock.Now()), "9999-12-31T23:59:59-05:00");
    const WallInstant before = clock.Now();
    EXPECT_FALSE(clock.TryAdvance(1.0));
    EXPECT_FALSE(clock.TryAdvance(1e300));
    EXPECT_FALSE(clock.TryAdvance(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(clock.Now(), before);  // a refused move leaves the clock where it was
    clock.Advance(1e18);             // frames stop at the last instant instead of overflowing
    EXPECT_EQ(clock.Now().LocalTicks(), lastLocal);
    // Thirty seconds after the first instant, a step of -31 is refused and -30 lands exactly on
    // local tick 0, which is still allowed.
    clock.Set({ChronoTicks(1, 1, 1, 0, 0, 30) - offset * kTicksPerSecond, offset});
    EXPECT_FALSE(clock.TryAdvance(-31.0));
    EXPECT_TRUE(clock.TryAdvance(-30.0));
    clock.Advance(-1e18);
    EXPECT_EQ(clock.Now().LocalTicks(), 0);
    EXPECT_EQ(FormatIsoLocal(clock.Now()), "0001-01-01T00:00:00-05:00");
}

// Sets TZ for one scope and puts the earlier state back on leaving it, so later tests in the
// process see the zone they started with. TZ belongs to the whole process, so no other thread
// should use the environment or local time meanwhile.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            // The value is copied because setenv may change or free the text that getenv points
            // to.
            old_ = old;
            hadOld_ = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string old_ = {};
    // Tells a TZ that was not set from one set to an empty text, since restoring the first needs
    // unsetenv.
    bool hadOld_ = false;
};

TEST(WallClockTest, SystemClockGivesRealTimeAndTheLocalOffset) {
    struct Case { const char* zone; int32_t offset; };
    // POSIX zones count the hours to add to local time to reach UTC, so the sign is the reverse of
    // the offset: "-5:30" lies east of Greenwich and gives +19,800 seconds.
    const Case cases[] = {{"UTC0", 0}, {"<+0530>-5:30", 5 * 3600 + 1800}, {"<-03>3", -3 * 3600}};
    // One clock serves all the zones, so Now must look up the offset at each call and not keep one
    // from construction.
    const SystemWallClock clock;
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        const WallInstant now = clock.Now();
        EXPECT_EQ(now.offsetSeconds, c.offset) << c.zone;
        const int64_t expected = TicksFromCivil(1970, 1, 1, 0, 0, 0) +
                                 duration_cast<seconds>(system_clock::now().time_since_epoch()).count() *
                                     kTicksPerSecond;
        // The two readings of the real clock are taken at different moments, so five seconds of
        // difference are allowed.
        EXPECT_NEAR(static_cast<double>(now.utcTicks), static_cast<double>(expected),
                    5.0 * kTicksPerSecond);
    }
}

}  // namespace
}  // namespace cs
