#include "settings_files/date_time.h"

#include <chrono>
#include <cstdlib>

#include "common/error.h"
#include "common/format.h"

namespace settings_files {

namespace {

constexpr std::int64_t microseconds_per_minute = 60'000'000;
constexpr std::int64_t microseconds_per_day = 24 * 60 * microseconds_per_minute;

bool is_real_date(const Date& date) {
    if (date.year < 1 || date.year > 9999) {
        return false;
    }
    const std::chrono::year_month_day ymd{std::chrono::year{date.year},
                                          std::chrono::month{static_cast<unsigned>(date.month)},
                                          std::chrono::day{static_cast<unsigned>(date.day)}};
    return date.month >= 1 && date.month <= 12 && date.day >= 1 && ymd.ok();
}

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
    const int magnitude = std::abs(offset_minutes);
    return common::format_printf("%c%02d:%02d", sign, magnitude / 60, magnitude % 60);
}

}  // namespace

void check_date(const Date& date) {
    if (date.year < 1 || date.year > 9999) {
        throw common::ValueError(common::format_printf("year %d is out of range", date.year));
    }
    if (date.month < 1 || date.month > 12) {
        throw common::ValueError("month must be in 1..12");
    }
    if (!is_real_date(date)) {
        throw common::ValueError("day is out of range for month");
    }
}

void check_date_time(const DateTime& date_time) {
    check_date(date_time.date);
    if (date_time.hour < 0 || date_time.hour > 23) {
        throw common::ValueError("hour must be in 0..23");
    }
    if (date_time.minute < 0 || date_time.minute > 59) {
        throw common::ValueError("minute must be in 0..59");
    }
    if (date_time.second < 0 || date_time.second > 59) {
        throw common::ValueError("second must be in 0..59");
    }
    if (date_time.microsecond < 0 || date_time.microsecond > 999'999) {
        throw common::ValueError("microsecond must be in 0..999999");
    }
    if (date_time.utc_offset_minutes && std::abs(*date_time.utc_offset_minutes) >= 24 * 60) {
        throw common::ValueError("offset must be strictly between -24 and 24 hours");
    }
}

std::int64_t timeline_microseconds(const DateTime& date_time) {
    using namespace std::chrono;
    const sys_days day{year_month_day{year{date_time.date.year},
                                      month{static_cast<unsigned>(date_time.date.month)},
                                      std::chrono::day{static_cast<unsigned>(date_time.date.day)}}};
    const sys_days first_day{year_month_day{year{1}, January, std::chrono::day{1}}};
    const std::int64_t days = (day - first_day).count();
    std::int64_t minutes = date_time.hour * 60 + date_time.minute;
    if (date_time.utc_offset_minutes) {
        minutes -= *date_time.utc_offset_minutes;
    }
    return days * microseconds_per_day + minutes * microseconds_per_minute +
           std::int64_t{date_time.second} * 1'000'000 + date_time.microsecond;
}

std::string format_iso8601(const Date& date) {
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
    if (!is_real_date(result.date) || result.hour > 23 || result.minute > 59 || result.second > 59) {
        return std::nullopt;
    }
    return result;
}

std::string date_text(const Date& date) {
    return common::format_printf("%04d-%02d-%02d", date.year, date.month, date.day);
}

std::string date_time_text(const DateTime& date_time, char separator) {
    std::string text = date_text(date_time.date) + common::format_printf("%c%02d:%02d:%02d", separator, date_time.hour,
                                                                         date_time.minute, date_time.second);
    if (date_time.microsecond != 0) {
        text += common::format_printf(".%06d", date_time.microsecond);
    }
    if (date_time.utc_offset_minutes) {
        text += offset_text(*date_time.utc_offset_minutes);
    }
    return text;
}

std::string date_repr(const Date& date) {
    return common::format_printf("datetime.date(%d, %d, %d)", date.year, date.month, date.day);
}

std::string date_time_repr(const DateTime& date_time) {
    const Date& date = date_time.date;
    std::string text = common::format_printf("datetime.datetime(%d, %d, %d, %d, %d", date.year, date.month,
                                             date.day, date_time.hour, date_time.minute);
    if (date_time.second != 0 || date_time.microsecond != 0) {
        text += common::format_printf(", %d", date_time.second);
    }
    if (date_time.microsecond != 0) {
        text += common::format_printf(", %d", date_time.microsecond);
    }
    if (date_time.utc_offset_minutes) {
        if (*date_time.utc_offset_minutes == 0) {
            text += ", tzinfo=datetime.timezone.utc";
        } else {
            text += common::format_printf(", tzinfo=datetime.timezone(datetime.timedelta(seconds=%d))",
                                          *date_time.utc_offset_minutes * 60);
        }
    }
    return text + ")";
}

}  // namespace settings_files
