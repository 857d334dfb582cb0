// SPDX-License-Identifier: GPL-3.0-or-later
#include "datetime/datetime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace quelbrin {
namespace {

constexpr std::string_view ideographicSpace = "\u3000";
// Full-width forms U+FF0D ... U+FF1A share the prefix EF BC; the last byte is the ASCII form + 0x60.
constexpr char fullWidthLead0 = '\xEF';
constexpr char fullWidthLead1 = '\xBC';

bool isFoldableAscii(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '/' || c == ':';
}

// The text with full-width digits, "-", ".", "/", ":" and the ideographic space as their ASCII forms.
std::string foldFullWidth(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, ideographicSpace.size()) == ideographicSpace) {
            out += ' ';
            i += ideographicSpace.size();
            continue;
        }
        if (i + 2 < text.size() && text[i] == fullWidthLead0 && text[i + 1] == fullWidthLead1) {
            const char ascii = static_cast<char>(static_cast<unsigned char>(text[i + 2]) - 0x60);
            if (static_cast<unsigned char>(text[i + 2]) >= 0x80 && isFoldableAscii(ascii)) {
                out += ascii;
                i += 3;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    int number(int maxDigits) {
        int value = 0;
        for (int n = 0; n < maxDigits && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
             ++n) {
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        return value;
    }

    // Steps past one separator when the next character is one of those allowed.
    void skipOne(std::string_view asciiSeparators, std::string_view unit) {
        if (pos_ < text_.size() && asciiSeparators.find(text_[pos_]) != std::string_view::npos) {
            ++pos_;
        } else if (!unit.empty() && text_.substr(pos_, unit.size()) == unit) {
            pos_ += unit.size();
        }
    }

    bool atEnd() const { return pos_ == text_.size(); }
    bool startsWith(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long daysFromCivil(long long y, long long m, long long d) {
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr long long epochOffset = 25569; // 1970-01-01 as a day number from 1899-12-30

double clampDays(double x) {
    return std::clamp(x, minDateTime.value, maxDateTime.value);
}

// The continuous day count: below day 0 the stored form subtracts the time of day.
double linearDays(double x) {
    if (x >= 0) {
        return x;
    }
    return 2 * std::trunc(x) - x;
}

} // namespace

DateTime makeDateTime(int year, int month, int day, int hour, int minute, int second) {
    const long long n = daysFromCivil(year, month, day) + epochOffset;
    const double f = (hour * 3600 + minute * 60 + second) / 86400.0;
    return DateTime{n >= 0 ? static_cast<double>(n) + f : static_cast<double>(n) - f};
}

DateTime parseDateTime(std::string_view text) {
    // Read for every row of a sort or a refresh, so the plain form is read without a folded copy.
    const bool mayHoldFullWidth = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) == 0xE3 || static_cast<unsigned char>(c) == 0xEF;
    });
    const std::string folded = mayHoldFullWidth ? foldFullWidth(text) : std::string();
    const std::string_view readable = mayHoldFullWidth ? std::string_view(folded) : text;
    if (readable.empty()) {
        return minDateTime;
    }
    FieldReader reader(readable);
    const int year = reader.number(4);
    reader.skipOne("-./:", "年");
    const int month = reader.number(2);
    reader.skipOne("-./:", "月");
    const int day = reader.number(2);
    reader.skipOne(" -./:", "日");
    const int hour = reader.number(2);
    reader.skipOne("-./:", "时");
    const int minute = reader.number(2);
    reader.skipOne("-./:", "分");
    const int second = reader.number(2);
    if (!reader.atEnd() && !reader.startsWith("秒")) {
        return minDateTime;
    }
    const bool valid = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= daysInMonth(year, month) && hour <= 23 && minute <= 59 && second <= 59;
    return valid ? makeDateTime(year, month, day, hour, minute, second) : minDateTime;
}

double comparisonKey(DateTime value) {
    return linearDays(clampDays(value.value));
}

int compareDateTime(DateTime a, DateTime b) {
    const double x = comparisonKey(a);
    const double y = comparisonKey(b);
    return x > y ? 1 : (x < y ? -1 : 0);
}

double daysBetween(DateTime a, DateTime b) {
    if (a.value == b.value) {
        return 0.0;
    }
    return linearDays(clampDays(a.value)) - linearDays(clampDays(b.value));
}

} // namespace quelbrin
