// %v, %.Nf and %q formatting with the exact rules vx prints by.
#include "text/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <utf8proc.h>

#include "text/utf8.h"

namespace vx::text {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

// Non-finite values print as words, with the sign only on infinities.
bool formatSpecial(double v, std::string& out) {
  if (std::isnan(v)) {
    out = "NaN";
    return true;
  }
  if (std::isinf(v)) {
    out = v > 0 ? "+Inf" : "-Inf";
    return true;
  }
  return false;
}

// Letters, marks, numbers, punctuation and symbols are printable; of the spaces only U+0020.
bool isPrint(char32_t r) {
  if (r == U' ') return true;
  const int category = utf8proc_category(static_cast<utf8proc_int32_t>(r));
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_SO;
}

void appendRune(std::string& out, char32_t r) {
  utf8proc_uint8_t buf[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(r), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

void appendHex(std::string& out, uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kLowerHex[(value >> shift) & 0xF];
}

// Appends `r` as it stands inside `quoteMark` quotes: the quote mark and the backslash escaped,
// printable code points as they are, the rest as escapes.
void appendEscaped(std::string& out, char32_t r, char32_t quoteMark) {
  if (r == quoteMark || r == U'\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  if (isPrint(r)) {
    appendRune(out, r);
    return;
  }
  static constexpr std::pair<char32_t, std::string_view> kShortEscapes[] = {
      {U'\a', "\\a"}, {U'\b', "\\b"}, {U'\f', "\\f"}, {U'\n', "\\n"},
      {U'\r', "\\r"}, {U'\t', "\\t"}, {U'\v', "\\v"},
  };
  for (const auto& [c, escape] : kShortEscapes) {
    if (r == c) {
      out += escape;
      return;
    }
  }
  if (r < U' ' || r == 0x7F) {
    out += "\\x";
    appendHex(out, r, 2);
  } else if (r < 0x10000) {
    out += "\\u";
    appendHex(out, r, 4);
  } else {
    out += "\\U";
    appendHex(out, r, 8);
  }
}

}  // namespace

std::string formatDouble(double v) {
  std::string special;
  if (formatSpecial(v, special)) return special;

  // The shortest round-trip digits, read back out of the scientific form: "d[.ddd]e±XX".
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";  // cannot happen: 64 bytes hold every double
  const std::string_view sci(buf, static_cast<size_t>(end - buf));
  const size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  const int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());

  std::string out;
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  const int nd = static_cast<int>(digits.size());

  if (exp < -4 || exp >= 6) {
    out += digits[0];
    if (nd > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    const std::string expDigits = std::to_string(std::abs(exp));
    if (expDigits.size() < 2) out += '0';
    out += expDigits;
    return out;
  }

  // Plain decimal form: `dp` digits before the point, zero-filled on either side as needed.
  const int dp = exp + 1;
  if (dp > 0) {
    for (int i = 0; i < dp; ++i) out += i < nd ? digits[i] : '0';
  } else {
    out += '0';
  }
  if (nd > dp) {
    out += '.';
    for (int i = dp; i < nd; ++i) out += i < 0 ? '0' : digits[i];
  }
  return out;
}

std::string formatFixed(double v, int precision) {
  std::string special;
  if (formatSpecial(v, special)) return special;
  return fmt::format("{:.{}f}", v, precision);
}

std::string formatValue(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::string:
      return v.get<std::string>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // Every JSON number is a double to vx, whatever form the parser kept it in.
      return formatDouble(v.get<double>());
    case nlohmann::json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::array: {
      std::string out = "[";
      for (size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ' ';
        out += formatValue(v[i]);
      }
      return out + "]";
    }
    case nlohmann::json::value_t::object: {
      std::string out = "map[";
      bool first = true;
      for (const auto& [key, value] : v.items()) {
        if (!first) out += ' ';
        first = false;
        out += key;
        out += ':';
        out += formatValue(value);
      }
      return out + "]";
    }
    default:
      return "<nil>";
  }
}

std::string quote(std::string_view s) {
  std::string out = "\"";
  while (!s.empty()) {
    const DecodedRune d = decodeRune(s);
    if (!d.valid) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(s[0]), 2);
    } else {
      appendEscaped(out, d.rune, U'"');
    }
    s.remove_prefix(d.size);
  }
  return out + "\"";
}

std::string quoteRune(char32_t r) {
  std::string out = "'";
  appendEscaped(out, r, U'\'');
  return out + "'";
}

std::string quoteBackOrDouble(std::string_view s) {
  for (std::string_view rest = s; !rest.empty();) {
    const DecodedRune d = decodeRune(rest);
    const char32_t r = d.rune;
    if (!d.valid || r == 0xFEFF || r == U'`' || r == 0x7F || (r < U' ' && r != U'\t')) return quote(s);
    rest.remove_prefix(d.size);
  }
  return "`" + std::string(s) + "`";
}

}  // namespace vx::text
