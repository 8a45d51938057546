// Numbers as the runner reads and writes them: options, script words, recorded scripts.
// Portable (no <charconv> floating point) and independent of the C locale in force.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// A whole decimal number: an optional '-', then digits, nothing else. False when out of range.
bool parseInt(std::string_view text, long long& out);
bool parseInt(std::string_view text, int& out);

// A finite decimal float: [-]digits[.digits][e[+-]digits] or [-].digits..., nothing else (no
// leading '+' or space, no hex, no "nan"/"inf"). Values too small for a float read as the nearest
// denormal or zero; values too large are refused.
bool parseFloat(std::string_view text, float& out);

// Shortest text that reads back as the same float: plain decimals, or the e form when shorter
// ("1e+10", "1e-05"); never "-0".
std::string formatFloat(float v);

} // namespace runner
