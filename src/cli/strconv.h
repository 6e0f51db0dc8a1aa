// Parsing of flag values: the number and boolean spellings the parser accepts, and the error
// texts it reports for the others.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace vx::cli {

// A decimal integer with an optional sign ("007", "-5", "+8"); no blanks, no other base. The
// error is `strconv.ParseInt: parsing "x": invalid syntax` or `...: value out of range`.
Result<int64_t> parseInt(std::string_view s);
// A decimal number with optional fraction and exponent, a hexadecimal one with a binary
// exponent ("0x1p-2"), or "inf", "infinity" and "nan" in any case (the first two signed). The
// error is `strconv.ParseFloat: parsing "x": invalid syntax`, or `...: value out of range` on
// overflow; underflow gives zero or a subnormal.
Result<double> parseFloat(std::string_view s);
// "1", "t", "T", "TRUE", "true", "True" and their "0"/"f"/"false" counterparts. The error is
// `strconv.ParseBool: parsing "x": invalid syntax`.
Result<bool> parseBool(std::string_view s);

}  // namespace vx::cli
