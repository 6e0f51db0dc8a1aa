// JSON of other tools' settings files, read and written back without changing what vx does not own.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace vx::selfmanage {

// Objects keep the key order their owner wrote.
using ojson = nlohmann::ordered_json;

// Deeper documents are refused. No settings file comes near, and every level widens each line
// below it when the document is written back indented.
constexpr int kMaxJsonDepth = 100;

// Parses `text`, keeping every number as the text it was written in, so writing the value back
// never rounds or reformats a number (numberText reads it). A key repeated in an object keeps
// its first place and its last value. Time and memory grow linearly with the text. Fails with
// the parser's message, or "nested deeper than 100 levels".
Result<ojson> parseJson(std::string_view text);

// Whether the object `text` (valid JSON) gives its own key `key` more than once. parseJson keeps
// the last value, as other readers of the file do, which an edit of the first copy would miss.
bool repeatsTopLevelKey(std::string_view text, std::string_view key);

// `value` as JSON text indented by two spaces per level (nlohmann's dump(2) layout), each
// number read by parseJson written exactly as it was read.
std::string dumpJson(const ojson& value);

// The kind of `value` as a message names it: "number" for a number read by parseJson, else
// nlohmann's name ("object", "array", "string", …).
std::string kindName(const ojson& value);

// Appends the member `key` to the object `object` without looking for one of the same name,
// which the caller knows there is not: appending n keys stays linear.
void appendMember(ojson& object, std::string key, ojson value);

}  // namespace vx::selfmanage
