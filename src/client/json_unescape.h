// Unescaping the text of a JSON string a run at a time, by the decoder's rules and in its words,
// for text that is read as it arrives rather than decoded whole.
#pragma once

#include <cstddef>
#include <string_view>

namespace vx::client {

// How far an unescaping run got: bytes read from the text, bytes written out.
struct UnescapeRun {
  size_t read = 0, written = 0;
};

// Copies `in` to `out`, one-letter escapes decoded, up to what it leaves to the caller: a quote,
// a control character, any other escape, or an escape cut by the end of `in`. `out` has room
// for in.size() bytes.
UnescapeRun unescapeRunScalar(std::string_view in, char* out);

#if defined(__x86_64__)
// Whether this processor has AVX2, which unescapeRunAvx2 needs.
bool hasAvx2();
// unescapeRunScalar 32 bytes a step; the same result for every input.
UnescapeRun unescapeRunAvx2(std::string_view in, char* out);
#endif

// The fastest of the above that this processor runs.
UnescapeRun unescapeRun(std::string_view in, char* out);

// One escape decoded.
struct Escape {
  size_t length = 0;            // bytes taken; 0 when the text ends before the escape does
  const char* error = nullptr;  // the decoder's words for a malformed escape
};

// Decodes the escape that starts `s` (at its backslash) to `out`, which has room for the four
// bytes the longest escape decodes to, and moves `out` past them. A lone low surrogate is
// U+FFFD, as the decoder writes it.
Escape decodeEscape(std::string_view s, char*& out);

}  // namespace vx::client
