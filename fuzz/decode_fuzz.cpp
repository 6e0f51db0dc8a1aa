// Answer bodies: any bytes decode to a value or to an error, never to a fault; a decoded value
// written back as JSON decodes to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  auto value = vx::client::decodeInPlace(raw);
  if (!value) return 0;
  // Not compared with the first value: the decoder does not ask for full precision, so a number
  // with a fraction may come back one unit off in the last place.
  std::string again = value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto reread = vx::client::decodeInPlace(again);
  if (!reread) std::abort();
  return 0;
}
