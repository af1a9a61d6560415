#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace settings_files {

// A calendar date, year 1 to 9999.
struct Date {
    int year = 1;
    int month = 1;
    int day = 1;

    bool operator==(const Date&) const = default;
};

// A date with a time of day, to the microsecond. With an offset it names one instant
// (aware); without one it is a wall-clock reading (naive).
struct DateTime {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
    std::optional<int> utc_offset_minutes{};
};

// A time of day without a date or an offset (TOML's local time), to the microsecond.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;

    bool operator==(const TimeOfDay&) const = default;
};

// Throw common::ValueError with the reason when a field is out of range.
void check_date(const Date& date);
void check_date_time(const DateTime& date_time);
void check_time_of_day(const TimeOfDay& time);

// Microseconds since 0001-01-01T00:00:00, counted in UTC for an aware value.
std::int64_t timeline_microseconds(const DateTime& date_time);

// The file form "%Y-%m-%dT%H:%M:%SZ": fraction and offset left out, nothing converted;
// a date stands at midnight. The year always has four digits.
std::string format_iso8601(const Date& date);
std::string format_iso8601(const DateTime& date_time);

// Exactly the form format_iso8601 writes, naming a real date and time; else nothing.
std::optional<DateTime> parse_iso8601(std::string_view text);

// Text forms: "2024-01-05" and "2024-01-05 10:00:00[.ffffff][+HH:MM]", with another
// separator than the blank between date and time where one is given ('T' in RFC 3339).
std::string date_text(const Date& date);
std::string date_time_text(const DateTime& date_time, char separator = ' ');
// "07:32:00", with ".ffffff" when the microseconds are not zero.
std::string time_of_day_text(const TimeOfDay& time);

// Printable forms: "datetime.date(2024, 1, 5)", "datetime.datetime(2024, 1, 5, 10, 0)",
// "datetime.time(7, 32)"; the seconds show when they or the microseconds are not zero.
std::string date_repr(const Date& date);
std::string date_time_repr(const DateTime& date_time);
std::string time_of_day_repr(const TimeOfDay& time);

}  // namespace settings_files
