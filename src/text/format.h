// printf-style value helpers with exact rules: %v of values, %.Nf of doubles, %q and %#q quoting.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vx::text {

// %v of a double: the shortest digits that read back as the same double; exponent form with at
// least two exponent digits ("1e+06", "2.5e-05", "1.234567e+06") when the decimal exponent is
// below -4 or at least 6. "NaN", "+Inf" and "-Inf" for the special values; "-0" keeps its sign.
std::string formatDouble(double v);
// %.Nf of a double with `precision` decimals (%.0f, %.1f): rounded from the exact binary value,
// exact ties to even. "NaN", "+Inf" and "-Inf" for the special values.
std::string formatFixed(double v, int precision);
// %v of a JSON value: string unchanged, number as formatDouble, "true"/"false", null as "<nil>",
// arrays as "[a b c]" and objects as "map[k1:v1 k2:v2]" (keys sorted), elements by the same rules.
std::string formatValue(const nlohmann::json& v);
// %q: double quotes around `s`, with '"', '\\' and non-printable characters escaped
// (\a \b \f \n \r \t \v, \xNN for other ASCII controls and for invalid bytes, \uNNNN / \UNNNNNNNN
// for other non-printable code points); printable Unicode and the ASCII space are kept as is.
std::string quote(std::string_view s);
// %q of one code point: single quotes around it, escaped by the rules of quote() with '\''
// escaped in place of '"' ('x', '\'', '"', '\n', 'é').
std::string quoteRune(char32_t r);
// %#q: back quotes around `s` when it can be written so (valid UTF-8 with no back quote, no
// U+FEFF and no control character but tab), else quote(s).
std::string quoteBackOrDouble(std::string_view s);

}  // namespace vx::text
