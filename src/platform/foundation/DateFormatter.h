#pragma once
// Writes dates as text and reads them back with Unicode date patterns ("yyyy-MM-dd HH:mm:ss",
// "yyyy年MM月dd日 HH时mm分", "EEE"), in a time zone and a locale.
//
// Pattern letters: y (yy: two digits), M / L (M, MM numbers; MMM short name; MMMM full name),
// d, H (0-23), h (1-12), k (1-24), K (0-11), m, s, S (fraction of a second), E (E..EEE short
// weekday; EEEE full), a (AM/PM), Z ("+0800"; ZZZZ "GMT+08:00"; ZZZZZ "+08:00"), z (the zone's
// abbreviation, or "GMT+8"). Text in single quotes is literal ('' is one quote); every other
// character, letters the table does not name and any UTF-8 text included, stands for itself.
//
// Reading is strict: the whole text must follow the pattern, literals byte for byte, fields in
// range (no 30 February, no 24:00); anything else reads as nothing. Fields the pattern lacks
// take 1970-01-01 00:00:00. Two numeric fields side by side ("yyyyMMdd") take exactly as many
// digits as the pattern has letters; a weekday name is checked for form, not against the date.
//
// Thread-safety: a formatter is a value; const operations may run on any thread.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Date.h"

namespace orv {

class DateFormatter {
public:
    // The zone and the locale default to the device's, as they are when the formatter is made.
    explicit DateFormatter(std::string pattern);
    DateFormatter(std::string pattern, TimeZone zone, Locale locale = Locale::currentLocale());
    // The locale's patterns for a date style and a time style, joined by a blank.
    static DateFormatter withStyles(DateStyle dateStyle, DateStyle timeStyle, TimeZone zone,
                                    Locale locale);

    const std::string& dateFormat() const { return pattern_; }
    void setDateFormat(std::string pattern);
    const TimeZone& timeZone() const { return zone_; }
    void setTimeZone(TimeZone zone) { zone_ = std::move(zone); }
    const Locale& locale() const { return locale_; }
    void setLocale(Locale locale) { locale_ = std::move(locale); }

    std::string stringFromDate(Date date) const;
    std::optional<Date> dateFromString(const std::string& text) const;

    struct Token {
        char field = 0;  // 0 for literal text
        int count = 0;
        std::string literal;
    };

private:
    std::string pattern_;
    std::vector<Token> tokens_;
    TimeZone zone_;
    Locale locale_;
};

}  // namespace orv
