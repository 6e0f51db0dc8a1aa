// In-place JSON decoding. nlohmann's parser keeps two growing copies of every token besides the
// value it builds, which for a 100 MB file means four copies in memory at once; RapidJSON's in-situ
// parse unescapes strings inside the body, and the conversion then makes the only copy.
#include "client/decode.h"

#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace vx::client {

namespace {

// Deeper documents are refused rather than converted, so hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 1000;

Result<nlohmann::json> convert(const rapidjson::Value& v, int depth) {
  if (depth > kMaxDepth) return fail("exceeded max depth");
  switch (v.GetType()) {
    case rapidjson::kNullType:
      return nlohmann::json();
    case rapidjson::kFalseType:
      return nlohmann::json(false);
    case rapidjson::kTrueType:
      return nlohmann::json(true);
    case rapidjson::kStringType:
      return nlohmann::json(std::string(v.GetString(), v.GetStringLength()));
    case rapidjson::kNumberType:
      if (v.IsInt64()) return nlohmann::json(v.GetInt64());
      if (v.IsUint64()) return nlohmann::json(v.GetUint64());
      return nlohmann::json(v.GetDouble());
    case rapidjson::kArrayType: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& item : v.GetArray()) {
        auto converted = convert(item, depth + 1);
        if (!converted) return converted;
        out.push_back(std::move(*converted));
      }
      return out;
    }
    case rapidjson::kObjectType: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& member : v.GetObject()) {
        auto converted = convert(member.value, depth + 1);
        if (!converted) return converted;
        // A repeated key keeps its last value.
        out[std::string(member.name.GetString(), member.name.GetStringLength())] = std::move(*converted);
      }
      return out;
    }
  }
  return nlohmann::json();
}

}  // namespace

Result<nlohmann::json> decodeInPlace(std::string& raw) {
  rapidjson::Document doc;
  doc.ParseInsitu<rapidjson::kParseIterativeFlag>(raw.data());
  if (doc.HasParseError()) {
    return fail(fmt::format("{} at offset {}", rapidjson::GetParseError_En(doc.GetParseError()),
                            doc.GetErrorOffset()));
  }
  return convert(doc, 0);
}

}  // namespace vx::client
