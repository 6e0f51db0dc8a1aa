// Decoding answer bodies without holding a second copy of their text.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace vx::client {

// Decodes `raw` as one JSON value. `raw` is used up and left unspecified: strings are unescaped in
// place, and the longest string of 1 MiB or more becomes the buffer of `raw` itself, so a large
// file's text exists once. Errors carry the parser's message and the byte offset.
Result<nlohmann::json> decodeInPlace(std::string& raw);

}  // namespace vx::client
