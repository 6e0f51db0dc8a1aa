// Answer bodies: any bytes decode to a value or to an error, never to a fault; a decoded value
// written back as JSON decodes again. Read as it arrives, in pieces, as `read raw` reads it, a
// body ends as the body decoded whole: both fail, or both give the same value, so the same
// `success` and the same content, whether the content was streamed out or held.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "client/answer_stream.h"
#include "client/decode.h"

namespace {

void checkStreamed(const std::string& body, const vx::Result<nlohmann::json>& whole) {
  vx::StringWriter out;
  vx::client::StreamedText content{"content", &out, [](const nlohmann::json& before) {
                                     return before.value("success", nlohmann::json()) == true;
                                   }};
  vx::client::AnswerStream stream(content);
  const size_t step = body.size() % 13 + 1;
  for (size_t at = 0; at < body.size(); at += step) {
    if (!stream.feed(std::string_view(body).substr(at, step))) break;
  }
  // A malformed text, or a text met twice, is malformed in the whole body too.
  if (stream.error()) {
    if (whole) std::abort();
    return;
  }
  auto rest = vx::client::decodeInPlace(stream.rest());
  if (rest.has_value() != whole.has_value()) std::abort();
  if (!rest) return;
  // The rest differs from the body only by the member's text: with the text put back, whether
  // held or written out, it is the body's value.
  if (auto held = stream.takeHeld()) (*rest)["content"] = std::move(*held);
  if (content.written) {
    // Streamed out only when the answer says it succeeded.
    if (whole->value("success", nlohmann::json()) != true) std::abort();
    (*rest)["content"] = out.text();
  }
  if (*rest != *whole) std::abort();
}

std::string replacedDump(const nlohmann::json& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Whether two member names of one object become one when their ill-formed UTF-8 is replaced: the
// decoder keeps such bytes as they came, so the names differ, but the replaced dump repeats a
// member, which the re-read rightly refuses.
bool namesMergeWhenReplaced(const nlohmann::json& v) {
  if (v.is_array()) return std::ranges::any_of(v, namesMergeWhenReplaced);
  if (!v.is_object()) return false;
  std::set<std::string> names;
  for (const auto& [name, member] : v.items()) {
    if (!names.insert(replacedDump(name)).second || namesMergeWhenReplaced(member)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::string raw = body;
  auto value = vx::client::decodeInPlace(raw);
  checkStreamed(body, value);
  if (!value) return 0;
  // Not compared with the first value: the decoder does not ask for full precision, so a number
  // with a fraction may come back one unit off in the last place.
  std::string again = replacedDump(*value);
  auto reread = vx::client::decodeInPlace(again);
  if (!reread && !namesMergeWhenReplaced(*value)) std::abort();
  return 0;
}
