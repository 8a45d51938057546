#include "host/runner/number.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace runner {
namespace {

// Significant digits that always identify a float (FLT_DECIMAL_DIG).
constexpr int kMaxFloatDigits = 9;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// [-]digits[.digits][e[+-]digits] with at least one mantissa digit: exactly what strto* would
// read in the C locale, minus its leading space, '+', hex, "nan" and "inf" forms.
bool isDecimal(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

// `s` as a C string with '.' replaced by the locale's decimal point, so strto* reads it the same
// whatever setlocale() a library may have called.
std::string toCString(std::string_view s) {
    std::string buf(s);
    const char* point = std::localeconv()->decimal_point;
    if (point && point[0] && point[0] != '.' && !point[1])
        if (size_t dot = buf.find('.'); dot != std::string::npos) buf[dot] = point[0];
    return buf;
}

// printf's output with the locale's decimal point put back to '.'.
void fromLocale(char* buf) {
    const char* point = std::localeconv()->decimal_point;
    if (point && point[0] && point[0] != '.' && !point[1])
        if (char* p = std::strchr(buf, point[0])) *p = '.';
}

// The decimal digits (no point, no trailing zeros) and exponent of `v` (> 0, finite) printed
// with `precision` significant digits, correctly rounded.
void scientific(double v, int precision, std::string& digits, int& exponent) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
    fromLocale(buf);
    char* e = std::strchr(buf, 'e');
    exponent = std::atoi(e + 1);
    digits.clear();
    for (char* p = buf; p < e; ++p)
        if (isDigit(*p)) digits += *p;
}

float readBack(const std::string& digits, int exponent) {
    std::string text =
        digits + "e" + std::to_string(exponent - static_cast<int>(digits.size()) + 1);
    float f = 0;
    parseFloat(text, f);
    return f;
}

// Adds `delta` (+1 or -1) to the last digit of `digits`, carrying; false when it would change
// the number of digits (the neighbour then has another exponent and is not a candidate).
bool stepLastDigit(std::string& digits, int delta) {
    for (size_t i = digits.size(); i-- > 0;) {
        int d = digits[i] - '0' + delta;
        if (d >= 0 && d <= 9) {
            digits[i] = static_cast<char>('0' + d);
            return !(i == 0 && d == 0);
        }
        digits[i] = delta > 0 ? '0' : '9';
    }
    return false;
}

} // namespace

bool parseInt(std::string_view s, long long& out) {
    if (s.empty()) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t j = i; j < s.size(); ++j)
        if (!isDigit(s[j])) return false;
    std::string buf = toCString(s);
    errno = 0;
    long long v = std::strtoll(buf.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    out = v;
    return true;
}

bool parseInt(std::string_view s, int& out) {
    long long v = 0;
    if (!parseInt(s, v) || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseFloat(std::string_view s, float& out) {
    if (!isDecimal(s)) return false;
    std::string buf = toCString(s);
    errno = 0;
    float v = std::strtof(buf.c_str(), nullptr);
    // ERANGE on underflow still gives the nearest denormal or zero, which is the right answer.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string formatFloat(float v) {
    if (v == 0) return "0"; // no "-0"
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
    std::string sign = v < 0 ? "-" : "";
    double a = std::fabs(static_cast<double>(v));
    float target = std::fabs(v);

    // Fewest significant digits that read back exactly; among equally short candidates the
    // correctly rounded one is the nearest, and a neighbour is tried only where the rounding
    // interval is lopsided (next to a power of two).
    std::string digits;
    int exponent = 0;
    for (int precision = 1; precision <= kMaxFloatDigits; ++precision) {
        scientific(a, precision, digits, exponent);
        if (readBack(digits, exponent) == target) break;
        bool found = false;
        for (int delta : {1, -1}) {
            std::string d = digits;
            if (stepLastDigit(d, delta) && readBack(d, exponent) == target) {
                digits = d;
                found = true;
                break;
            }
        }
        if (found) break;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int n = static_cast<int>(digits.size());

    // The e form: d[.ddd]e±XX, at least two exponent digits.
    char expText[16];
    std::snprintf(expText, sizeof expText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string sci(1, digits[0]);
    if (n > 1) sci.append(".").append(digits, 1);
    sci += expText;

    // Plain decimals; a whole number wider than the digits is printed exactly, since among texts
    // of that length the exact one is the nearest.
    std::string fixed;
    if (exponent >= n - 1) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", a);
        fixed = buf;
    } else if (exponent >= 0) {
        fixed = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
    } else {
        fixed = "0." + std::string(-exponent - 1, '0') + digits;
    }
    return sign + (fixed.size() <= sci.size() ? fixed : sci);
}

} // namespace runner
