// Go-style text and number conversions used by the parser's messages and flag values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vx::cli {

// %q of a text: double quotes, with '"', '\\' and non-printable characters escaped (\n, \t,
// \xNN for other controls and invalid bytes, \uNNNN for invisible code points).
std::string quote(std::string_view s);
// %q of a single byte-sized character: single quotes ('x', '\'', '\n').
std::string quoteChar(char c);
// %#q of a text: back quotes when the text can be written so (no back quote, no control
// characters but tab, valid UTF-8), else quote().
std::string quoteBackOrDouble(std::string_view s);

// A double in its shortest round-trip form with %g's layout ("0.5", "1e+06", "+Inf", "NaN").
std::string formatFloat(double v);

// Number and boolean parsing with the accepted spellings and error causes of Go's strconv:
// the error is e.g. `strconv.ParseInt: parsing "x": invalid syntax`.
std::variant<int64_t, std::string> parseInt(std::string_view s);
std::variant<double, std::string> parseFloat(std::string_view s);
std::variant<bool, std::string> parseBool(std::string_view s);

// Case-insensitive (ASCII) edit distance, for command suggestions.
int editDistance(std::string_view a, std::string_view b);

}  // namespace vx::cli
