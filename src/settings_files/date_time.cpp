/*
 * Validates, parses, prints and orders dates, times of day and date-times. The check functions
 * throw common::ValueError, while parse_iso8601 answers malformed or impossible text with an empty
 * optional; both rely on is_real_date. The printing functions and timeline_microseconds do not
 * validate, so their callers must pass fields already in range. Date-time forms are assembled from
 * the date and time-of-day helpers, with time_of_day_of splitting off the clock part.
 */
#include "settings_files/date_time.h"

#include <chrono>
#include <cstdlib>

#include "common/error.h"
#include "common/format.h"

namespace settings_files {

namespace {

constexpr std::int64_t microseconds_per_minute = 60'000'000;
// 86,400,000,000 does not fit in 32 bits; the 64-bit minute constant makes the product 64-bit.
constexpr std::int64_t microseconds_per_day = 24 * 60 * microseconds_per_minute;

bool is_real_date(const Date& date) {
    if (date.year < 1 || date.year > 9999) {
        return false;
    }
    const std::chrono::year_month_day ymd{std::chrono::year{date.year},
                                          std::chrono::month{static_cast<unsigned>(date.month)},
                                          std::chrono::day{static_cast<unsigned>(date.day)}};
    // ymd.ok() settles month lengths and leap years: 29 February passes in 2024 and fails in 2023.
    return date.month >= 1 && date.month <= 12 && date.day >= 1 && ymd.ok();
}

// Reads exactly count digits, refusing signs and spaces. It does not check the length, so text
// must reach position + count; parse_iso8601 ensures this by testing the size first.
bool read_digits(std::string_view text, std::size_t position, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

std::string offset_text(int offset_minutes) {
    const char sign = offset_minutes < 0 ? '-' : '+';
    // The sign is split off before dividing because / and % keep it: -330 would give -5 and -30,
    // whereas 330 gives 5 and 30 and the text "-05:30".
    const int magnitude = std::abs(offset_minutes);
    return common::format_printf("%c%02d:%02d", sign, magnitude / 60, magnitude % 60);
}

TimeOfDay time_of_day_of(const DateTime& date_time) {
    return TimeOfDay{date_time.hour, date_time.minute, date_time.second, date_time.microsecond};
}

// The clock fields of a printable form: "7, 32", "7, 32, 5" or "7, 32, 0, 999999".
std::string clock_repr_fields(const TimeOfDay& time) {
    std::string text = common::format_printf("%d, %d", time.hour, time.minute);
    // A zero second is still written before a nonzero microsecond, since the fields are positional
    // and the microsecond would otherwise be read as the second.
    if (time.second != 0 || time.microsecond != 0) {
        text += common::format_printf(", %d", time.second);
    }
    if (time.microsecond != 0) {
        text += common::format_printf(", %d", time.microsecond);
    }
    return text;
}

}  // namespace

void check_date(const Date& date) {
    if (date.year < 1 || date.year > 9999) {
        throw common::ValueError(common::format_printf("year %d is out of range", date.year));
    }
    if (date.month < 1 || date.month > 12) {
        throw common::ValueError("month must be in 1..12");
    }
    // Year and month have already passed, so the day is the only thing left that can fail.
    if (!is_real_date(date)) {
        throw common::ValueError("day is out of range for month");
    }
}

void check_date_time(const DateTime& date_time) {
    check_date(date_time.date);
    check_time_of_day(time_of_day_of(date_time));
    // 1439 minutes pass in either direction and 1440 fail. A date-time without an offset is
    // accepted.
    if (date_time.utc_offset_minutes && std::abs(*date_time.utc_offset_minutes) >= 24 * 60) {
        throw common::ValueError("offset must be strictly between -24 and 24 hours");
    }
}

void check_time_of_day(const TimeOfDay& time) {
    if (time.hour < 0 || time.hour > 23) {
        throw common::ValueError("hour must be in 0..23");
    }
    if (time.minute < 0 || time.minute > 59) {
        throw common::ValueError("minute must be in 0..59");
    }
    if (time.second < 0 || time.second > 59) {
        throw common::ValueError("second must be in 0..59");
    }
    if (time.microsecond < 0 || time.microsecond > 999'999) {
        throw common::ValueError("microsecond must be in 0..999999");
    }
}

// Counts microseconds from the start of 1 January of year 1, shifted to UTC when there is an
// offset, so that date-times with different offsets can be ordered. The second day at 01:00 with
// offset +60 gives one day and 60 - 60 = 0 minutes, or 86,400,000,000. The result is negative when
// the offset reaches back before the first day.
std::int64_t timeline_microseconds(const DateTime& date_time) {
    using namespace std::chrono;
    const sys_days day{year_month_day{year{date_time.date.year},
                                      month{static_cast<unsigned>(date_time.date.month)},
                                      std::chrono::day{static_cast<unsigned>(date_time.date.day)}}};
    const sys_days first_day{year_month_day{year{1}, January, std::chrono::day{1}}};
    const std::int64_t days = (day - first_day).count();
    std::int64_t minutes = date_time.hour * 60 + date_time.minute;
    if (date_time.utc_offset_minutes) {
        // A positive offset means the local clock is ahead of UTC, hence the subtraction. Without
        // an offset the clock fields count as they stand.
        minutes -= *date_time.utc_offset_minutes;
    }
    return days * microseconds_per_day + minutes * microseconds_per_minute +
           std::int64_t{date_time.second} * 1'000'000 + date_time.microsecond;
}

std::string format_iso8601(const Date& date) {
    // A date is written as its midnight, in the same 20-character shape that parse_iso8601 reads.
    return common::format_printf("%04d-%02d-%02dT00:00:00Z", date.year, date.month, date.day);
}

std::string format_iso8601(const DateTime& date_time) {
    const Date& date = date_time.date;
    return common::format_printf("%04d-%02d-%02dT%02d:%02d:%02dZ", date.year, date.month, date.day,
                                 date_time.hour, date_time.minute, date_time.second);
}

std::optional<DateTime> parse_iso8601(std::string_view text) {
    // DDDD-DD-DDTDD:DD:DDZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    DateTime result;
    if (!read_digits(text, 0, 4, result.date.year) || !read_digits(text, 5, 2, result.date.month) ||
        !read_digits(text, 8, 2, result.date.day) || !read_digits(text, 11, 2, result.hour) ||
        !read_digits(text, 14, 2, result.minute) || !read_digits(text, 17, 2, result.second)) {
        return std::nullopt;
    }
    // Upper limits are enough for the clock fields, because read_digits accepts no sign and so
    // cannot produce a negative number. A second of 60 is refused.
    if (!is_real_date(result.date) || result.hour > 23 || result.minute > 59 || result.second > 59) {
        return std::nullopt;
    }
    return result;
}

std::string date_text(const Date& date) {
    return common::format_printf("%04d-%02d-%02d", date.year, date.month, date.day);
}

std::string date_time_text(const DateTime& date_time, char separator) {
    std::string text = date_text(date_time.date) + separator + time_of_day_text(time_of_day_of(date_time));
    if (date_time.utc_offset_minutes) {
        text += offset_text(*date_time.utc_offset_minutes);
    }
    return text;
}

std::string time_of_day_text(const TimeOfDay& time) {
    std::string text = common::format_printf("%02d:%02d:%02d", time.hour, time.minute, time.second);
    if (time.microsecond != 0) {
        // Padded to six digits so the fraction keeps its scale: 5 microseconds become ".000005".
        text += common::format_printf(".%06d", time.microsecond);
    }
    return text;
}

std::string date_repr(const Date& date) {
    return common::format_printf("datetime.date(%d, %d, %d)", date.year, date.month, date.day);
}

std::string date_time_repr(const DateTime& date_time) {
    const Date& date = date_time.date;
    std::string text = common::format_printf("datetime.datetime(%d, %d, %d, ", date.year, date.month, date.day) +
                       clock_repr_fields(time_of_day_of(date_time));
    if (date_time.utc_offset_minutes) {
        // A zero offset is written as the named UTC zone; others are given in seconds, so 90
        // minutes become 5400 and -330 become -19800.
        if (*date_time.utc_offset_minutes == 0) {
            text += ", tzinfo=datetime.timezone.utc";
        } else {
            text += common::format_printf(", tzinfo=datetime.timezone(datetime.timedelta(seconds=%d))",
                                          *date_time.utc_offset_minutes * 60);
        }
    }
    return text + ")";
}

std::string time_of_day_repr(const TimeOfDay& time) {
    return "datetime.time(" + clock_repr_fields(time) + ")";
}

}  // namespace settings_files
