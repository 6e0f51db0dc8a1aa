// Flag value parsing with the accepted spellings and error texts of the parser's messages.
#include "cli/strconv.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "text/format.h"

namespace vx::cli {

namespace {

// Returning the unexpected value alone lets the int, float and bool parsers share this helper,
// since it converts to any Result. Callers pass the whole input, sign included, so the message
// quotes what was typed.
std::unexpected<Error> syntaxError(std::string_view fn, std::string_view s) {
  return fail(fmt::format("strconv.{}: parsing {}: invalid syntax", fn, text::quote(s)));
}

std::unexpected<Error> rangeError(std::string_view fn, std::string_view s) {
  return fail(fmt::format("strconv.{}: parsing {}: value out of range", fn, text::quote(s)));
}

// Only `s` is folded to lower case, so `prefix` must already be lower case or nothing matches.
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

bool equalsIgnoreCase(std::string_view s, std::string_view lower) {
  return s.size() == lower.size() && startsWithIgnoreCase(s, lower);
}

// The number forms accepted: decimal with optional fraction and exponent, or hexadecimal
// with a mandatory binary exponent. strtod alone would also take leading blanks, "nan(...)"
// and hexadecimal without exponent.
bool wellFormedNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // At least one character must follow the "0x". A bare "0x" is read as decimal instead: the digit
  // 0, then an "x" that is no exponent letter, so it is refused.
  const bool hex = s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
  if (hex) i += 2;
  auto isDigit = [hex](char c) {
    return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9';
  };
  size_t digits = 0;
  bool dot = false;
  for (; i < s.size(); ++i) {
    if (isDigit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  // Refuses ".", "+" and ".e5", while "5." and ".5" pass because one digit on either side of the
  // dot is enough.
  if (digits == 0) return false;
  if (i == s.size()) return !hex;
  const char e = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  if (e != (hex ? 'p' : 'e')) return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t expDigits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++expDigits;
  // An exponent needs a digit and must end the input: "1e5" passes, "1e+" and "1e5x" do not.
  return expDigits > 0 && i == s.size();
}

}  // namespace

Result<int64_t> parseInt(std::string_view s) {
  std::string_view body = s;
  bool neg = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    neg = body[0] == '-';
    body.remove_prefix(1);
  }
  // from_chars stops quietly at the first character it cannot use, so "12x" would give 12 without
  // this check. It also refuses a second sign, as in "+-5".
  if (body.empty() || !std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return syntaxError("ParseInt", s);
  }
  // Parse with the sign attached so that INT64_MIN is in range.
  const std::string digits = std::string(neg ? "-" : "").append(body);
  int64_t value = 0;
  auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // "9223372036854775808" ends here, while the same digits after a minus sign still fit.
  if (res.ec == std::errc::result_out_of_range) return rangeError("ParseInt", s);
  return value;
}

Result<double> parseFloat(std::string_view s) {
  std::string_view body = s;
  double sign = 1;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    sign = body[0] == '-' ? -1 : 1;
    body.remove_prefix(1);
  }
  if (equalsIgnoreCase(body, "inf") || equalsIgnoreCase(body, "infinity")) return sign * HUGE_VAL;
  // Compared with `s` rather than `body`, so a signed "+nan" falls through to the syntax error.
  if (equalsIgnoreCase(s, "nan")) return std::nan("");
  if (!wellFormedNumber(s)) return syntaxError("ParseFloat", s);
  const std::string terminated(s);  // strtod needs the terminating NUL
  // strtod sets errno on a range error but never clears it, so a stale ERANGE could make a valid
  // infinite result look like overflow.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(terminated.c_str(), &end);
  if (end != terminated.c_str() + terminated.size()) return syntaxError("ParseFloat", s);
  // Overflow is an error; underflow quietly gives zero or a subnormal.
  if (errno == ERANGE && std::isinf(value)) return rangeError("ParseFloat", s);
  return value;
}

Result<bool> parseBool(std::string_view s) {
  // Spellings are compared exactly, so "tRUE", "yes" and an empty value all reach the syntax
  // error.
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (s == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (s == f) return false;
  }
  return syntaxError("ParseBool", s);
}

}  // namespace vx::cli
