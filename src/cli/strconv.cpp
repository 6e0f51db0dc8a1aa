// Go-style quoting, float formatting and strconv-like parsing for the parser's messages.
#include "cli/strconv.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace vx::cli {

namespace {

// Decodes one UTF-8 sequence at the start of `s`. Gives the code point and its length, or
// length 0 for an invalid byte (overlong forms, surrogates and values past U+10FFFF included).
std::pair<char32_t, size_t> decodeRune(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (s.size() < len) return {0, 0};
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, len};
}

// Code points outside ASCII that print as nothing or as blank space: escaped by %q so they
// are visible in messages. Covers the space separators, format characters and private use.
bool invisible(char32_t r) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x80, 0xA0},       {0xAD, 0xAD},        {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},
      {0x70F, 0x70F},     {0x1680, 0x1680},    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
      {0x205F, 0x2064},   {0x2066, 0x206F},    {0x3000, 0x3000},   {0xE000, 0xF8FF},   {0xFEFF, 0xFEFF},
      {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},    {0x110BD, 0x110BD}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F}, {0xF0000, 0x10FFFF},
  };
  return std::any_of(std::begin(kRanges), std::end(kRanges),
                     [r](const auto& range) { return r >= range.first && r <= range.second; });
}

void appendEscaped(std::string& out, char32_t r, char quoteMark) {
  if (r == static_cast<char32_t>(quoteMark) || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  switch (r) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (r < 0x20 || r == 0x7F) {
    out += fmt::format("\\x{:02x}", static_cast<unsigned>(r));
  } else if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (invisible(r)) {
    out += r < 0x10000 ? fmt::format("\\u{:04x}", static_cast<unsigned>(r))
                       : fmt::format("\\U{:08x}", static_cast<unsigned>(r));
  } else {
    // Printable: copy it back as UTF-8.
    if (r < 0x800) {
      out += static_cast<char>(0xC0 | (r >> 6));
    } else if (r < 0x10000) {
      out += static_cast<char>(0xE0 | (r >> 12));
      out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (r >> 18));
      out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

std::string syntaxError(std::string_view fn, std::string_view s) {
  return fmt::format("strconv.{}: parsing {}: invalid syntax", fn, quote(s));
}

std::string rangeError(std::string_view fn, std::string_view s) {
  return fmt::format("strconv.{}: parsing {}: value out of range", fn, quote(s));
}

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

// The number forms Go accepts: decimal with optional fraction and exponent, or hexadecimal
// with a mandatory binary exponent. strtod alone would also take leading blanks, "nan(...)"
// and hexadecimal without exponent.
bool wellFormedNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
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
  if (digits == 0) return false;
  if (i == s.size()) return !hex;
  const char e = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  if (e != (hex ? 'p' : 'e')) return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t expDigits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++expDigits;
  return expDigits > 0 && i == s.size();
}

}  // namespace

std::string quote(std::string_view s) {
  std::string out = "\"";
  while (!s.empty()) {
    auto [r, len] = decodeRune(s);
    if (len == 0) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[0]));
      s.remove_prefix(1);
      continue;
    }
    appendEscaped(out, r, '"');
    s.remove_prefix(len);
  }
  return out + "\"";
}

std::string quoteChar(char c) {
  std::string out = "'";
  appendEscaped(out, static_cast<unsigned char>(c), '\'');
  return out + "'";
}

std::string quoteBackOrDouble(std::string_view s) {
  for (std::string_view rest = s; !rest.empty();) {
    auto [r, len] = decodeRune(rest);
    if (len == 0 || r == 0xFEFF || r == '`' || r == 0x7F || (r < 0x20 && r != '\t')) return quote(s);
    rest.remove_prefix(len);
  }
  return "`" + std::string(s) + "`";
}

std::string formatFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);  // shortest round-trip digits: "-1.25e+06"
  const size_t ePos = sci.find('e');
  const int exp = std::atoi(sci.c_str() + ePos + 1);
  // %g with the shortest digits switches to exponent form below 1e-4 and from 1e+06 up; the
  // exponent form is then exactly what to_chars wrote.
  if (exp < -4 || exp >= 6) return sci;
  const bool neg = sci[0] == '-';
  std::string digits;
  for (size_t i = neg ? 1 : 0; i < ePos; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  std::string out = neg ? "-" : "";
  const int pointAt = exp + 1;  // digits before the decimal point
  if (pointAt <= 0) {
    out += "0." + std::string(static_cast<size_t>(-pointAt), '0') + digits;
  } else if (static_cast<size_t>(pointAt) >= digits.size()) {
    out += digits + std::string(static_cast<size_t>(pointAt) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(pointAt)) + "." + digits.substr(static_cast<size_t>(pointAt));
  }
  return out;
}

std::variant<int64_t, std::string> parseInt(std::string_view s) {
  std::string_view body = s;
  bool neg = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    neg = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty() || !std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return syntaxError("ParseInt", s);
  }
  // Parse with the sign attached so that INT64_MIN is in range.
  std::string text = (neg ? "-" : "") + std::string(body);
  int64_t value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc::result_out_of_range) return rangeError("ParseInt", s);
  return value;
}

std::variant<double, std::string> parseFloat(std::string_view s) {
  std::string_view body = s;
  double sign = 1;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    sign = body[0] == '-' ? -1 : 1;
    body.remove_prefix(1);
  }
  if (equalsIgnoreCase(body, "inf") || equalsIgnoreCase(body, "infinity")) return sign * HUGE_VAL;
  if (equalsIgnoreCase(s, "nan")) return std::nan("");
  if (!wellFormedNumber(s)) return syntaxError("ParseFloat", s);
  const std::string text(s);
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return syntaxError("ParseFloat", s);
  // Overflow is an error; underflow quietly gives zero or a subnormal.
  if (errno == ERANGE && std::isinf(value)) return rangeError("ParseFloat", s);
  return value;
}

std::variant<bool, std::string> parseBool(std::string_view s) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (s == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (s == f) return false;
  }
  return syntaxError("ParseBool", s);
}

int editDistance(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

}  // namespace vx::cli
