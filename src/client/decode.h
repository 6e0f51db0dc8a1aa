// Decoding answer bodies without holding a second copy of their text.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace vx::client {

// Decodes `raw` as one JSON value. `raw` is used up and left unspecified: strings are unescaped in
// place, and the longest string of 1 MiB or more becomes the buffer of `raw` itself, so a large
// file's text exists once. An escaped lone surrogate decodes to U+FFFD. Bytes that are not UTF-8
// are kept as they came, in names and values alike: a file's text with a stray byte is printed
// byte for byte rather than losing the whole answer, and two names that differ only there are two
// members. Errors carry the parser's message and the byte offset, or are repeatedMember().
Result<nlohmann::json> decodeInPlace(std::string& raw);

// The error of an object that names a member twice: `repeated member "<name>"`. Readers disagree
// on which value counts, and a text that was written out as it arrived cannot be taken back when
// another comes, so an answer that repeats a member is malformed whichever way it is read.
Error repeatedMember(std::string_view name);

}  // namespace vx::client
