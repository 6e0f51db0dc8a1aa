// The text of a JSON string unescaped: plain bytes are copied in bulk, 32 at a step where the
// processor has AVX2, and escapes are decoded one by one.
#include "client/json_unescape.h"

#include <cstdint>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vx::client {

namespace {

// The character a one-letter escape stands for, or 0 when the letter is no such escape.
char simpleEscape(char letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      return letter;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

std::optional<uint32_t> hex4(std::string_view s) {
  uint32_t value = 0;
  for (char c : s.substr(0, 4)) {
    value <<= 4;
    if (c >= '0' && c <= '9')
      value |= static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      value |= static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      value |= static_cast<uint32_t>(c - 'A' + 10);
    else
      return std::nullopt;
  }
  return value;
}

// The UTF-8 bytes of `cp` at `out`. Not text::encodeRune: a service that escapes all non-ASCII
// text sends one escape per character, which should not cost an allocation each.
void appendUtf8(char*& out, uint32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xc0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xe0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    *out++ = static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    *out++ = static_cast<char>(0xf0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    *out++ = static_cast<char>(0x80 | (cp & 0x3f));
  }
}

}  // namespace

UnescapeRun unescapeRunScalar(std::string_view in, char* out) {
  UnescapeRun run;
  while (run.read < in.size()) {
    const char c = in[run.read];
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) break;
    if (c == '\\') {
      const char decoded = run.read + 1 < in.size() ? simpleEscape(in[run.read + 1]) : 0;
      if (!decoded) break;
      out[run.written++] = decoded;
      run.read += 2;
      continue;
    }
    out[run.written++] = c;
    ++run.read;
  }
  return run;
}

#if defined(__x86_64__)
// The processor is asked through the compiler runtime's processor model; where the runtime has
// none (zig's, for macOS), AVX2 is left unused.
bool hasAvx2() {
#ifdef HAVE_CPU_SUPPORTS
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

// Each block is stored whole before it is looked at: the copy and the search are one pass, and a
// block that holds something to stop at is simply overwritten from there on.
__attribute__((target("avx2"))) UnescapeRun unescapeRunAvx2(std::string_view in, char* out) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i lastControl = _mm256_set1_epi8(0x1f);
  UnescapeRun run;
  while (run.read + 32 <= in.size()) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.data() + run.read));
    // The store ends at or before in.size(): written never passes read.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + run.written), v);
    const __m256i stops =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, quote), _mm256_cmpeq_epi8(v, backslash)),
                        // v <= 0x1f, unsigned, exactly when min(v, 0x1f) == v.
                        _mm256_cmpeq_epi8(_mm256_min_epu8(v, lastControl), v));
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(stops));
    if (!mask) {
      run.read += 32;
      run.written += 32;
      continue;
    }
    const auto plain = static_cast<size_t>(__builtin_ctz(mask));
    run.read += plain;
    run.written += plain;
    const char decoded =
        in[run.read] == '\\' && run.read + 1 < in.size() ? simpleEscape(in[run.read + 1]) : 0;
    if (!decoded) return run;
    out[run.written++] = decoded;
    run.read += 2;
  }
  const UnescapeRun tail = unescapeRunScalar(in.substr(run.read), out + run.written);
  return {run.read + tail.read, run.written + tail.written};
}
#endif

UnescapeRun unescapeRun(std::string_view in, char* out) {
#if defined(__x86_64__)
  if (hasAvx2()) return unescapeRunAvx2(in, out);
#endif
  return unescapeRunScalar(in, out);
}

Escape decodeEscape(std::string_view s, char*& out) {
  if (s.size() < 2) return {};
  if (const char c = simpleEscape(s[1])) {
    *out++ = c;
    return {2};
  }
  if (s[1] != 'u') return {0, "Invalid escape character in string."};
  if (s.size() < 6) return {};
  const auto high = hex4(s.substr(2));
  if (!high) return {0, "Incorrect hex digit after \\u escape in string."};
  if (*high < 0xd800 || *high > 0xdbff) {
    appendUtf8(out, *high >= 0xdc00 && *high <= 0xdfff ? 0xfffd : *high);
    return {6};
  }
  // A high surrogate: wait for the low one unless what came already rules it out.
  if (s.size() < 12 && (s.size() < 7 || s[6] == '\\') && (s.size() < 8 || s[7] == 'u')) return {};
  const auto low = s.size() >= 12 && s[6] == '\\' && s[7] == 'u' ? hex4(s.substr(8)) : std::nullopt;
  if (!low || *low < 0xdc00 || *low > 0xdfff) return {0, "The surrogate pair in string is invalid."};
  appendUtf8(out, 0x10000 + ((*high - 0xd800) << 10) + (*low - 0xdc00));
  return {12};
}

}  // namespace vx::client
