// Decoding answer bodies without holding a second copy of their text.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace vx::client {

// Decodes `raw` as one JSON value. `raw` is used as scratch space and left unspecified: strings
// are unescaped in place, so a large file's text exists once as the body and once as the value,
// never more. Errors carry the parser's message and the byte offset.
Result<nlohmann::json> decodeInPlace(std::string& raw);

}  // namespace vx::client
