// In-place JSON decoding. nlohmann's parser keeps two growing copies of every token besides the
// value it builds, which for a 100 MB file means four copies in memory at once; RapidJSON's in-situ
// parse unescapes strings inside the body, the conversion copies the small values, and the largest
// string takes over the body buffer itself.
#include "client/decode.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <fmt/format.h>
// Strings are scanned and unescaped 16 bytes at a time: a large file's text is most of a body.
// The scan reads whole aligned blocks, past a string's end but never past a page: harmless, but
// AddressSanitizer reports it, so sanitized builds scan byte by byte.
#if defined(__SANITIZE_ADDRESS__)
#define VX_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2) && !defined(VX_ADDRESS_SANITIZER)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "text/format.h"

namespace vx::client {

namespace {

// Deeper documents are refused rather than converted, so hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 1000;

// RapidJSON's own allocator hands back null when memory runs out, and the parser then writes
// through it; this one throws std::bad_alloc like every other allocation in the program.
struct ThrowingAllocator {
  // Part of the allocator concept, whether or not this parse reads it.
  [[maybe_unused]] static const bool kNeedFree = true;
  void* Malloc(size_t size) {
    if (size == 0) return nullptr;
    return orThrow(std::malloc(size));
  }
  void* Realloc(void* original, size_t, size_t newSize) {
    if (newSize == 0) {
      std::free(original);
      return nullptr;
    }
    return orThrow(std::realloc(original, newSize));
  }
  static void Free(void* ptr) { std::free(ptr); }

 private:
  static void* orThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
  }
};

// UTF-8 whose escapes never stand for a surrogate alone. RapidJSON refuses a lone high surrogate
// but would write a lone low one as the three bytes of its code point, which are not UTF-8; it
// becomes U+FFFD, as in the answer stream.
struct AnswerUtf8 : rapidjson::UTF8<> {
  template <typename OutputStream>
  static void Encode(OutputStream& os, unsigned codepoint) {
    rapidjson::UTF8<>::Encode(os, codepoint >= 0xd800 && codepoint <= 0xdfff ? 0xfffd : codepoint);
  }
};

using Document =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<ThrowingAllocator>,
                               ThrowingAllocator>;
using Value = Document::ValueType;

// Strings this long are worth moving into the body's own buffer rather than copying.
constexpr size_t kLargeString = size_t{1} << 20;

// The conversion of one document. Its longest large string is not copied: it is left as a
// placeholder and later takes over the body buffer, so the answer's text exists once.
struct Converter {
  const Value* large = nullptr;        // the string that will take the buffer, if any
  std::string* placeholder = nullptr;  // its value in the converted result; stable across moves

  Result<nlohmann::json> convert(const Value& v, int depth);
};

// The longest string of `v` of at least kLargeString bytes, or `best`; no deeper than the
// conversion goes, which refuses deeper documents anyway.
const Value* longestString(const Value& v, const Value* best, int depth) {
  if (depth > kMaxDepth) return best;
  if (v.IsString() && v.GetStringLength() >= (best ? best->GetStringLength() + 1 : kLargeString)) return &v;
  if (v.IsArray()) {
    for (const auto& item : v.GetArray()) best = longestString(item, best, depth + 1);
  } else if (v.IsObject()) {
    for (const auto& member : v.GetObject()) best = longestString(member.value, best, depth + 1);
  }
  return best;
}

Result<nlohmann::json> Converter::convert(const Value& v, int depth) {
  if (depth > kMaxDepth) return fail("exceeded max depth");
  switch (v.GetType()) {
    case rapidjson::kNullType:
      return nlohmann::json();
    case rapidjson::kFalseType:
      return nlohmann::json(false);
    case rapidjson::kTrueType:
      return nlohmann::json(true);
    case rapidjson::kStringType: {
      if (&v != large) return nlohmann::json(std::string(v.GetString(), v.GetStringLength()));
      nlohmann::json out = nlohmann::json::string_t();
      placeholder = out.get_ptr<std::string*>();
      return out;
    }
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
        std::string name(member.name.GetString(), member.name.GetStringLength());
        if (out.contains(name)) return std::unexpected(repeatedMember(name));
        auto converted = convert(member.value, depth + 1);
        if (!converted) return converted;
        out.emplace(std::move(name), std::move(*converted));
      }
      return out;
    }
  }
  return nlohmann::json();
}

}  // namespace

Error repeatedMember(std::string_view name) { return Error{"repeated member " + text::quote(name)}; }

Result<nlohmann::json> decodeInPlace(std::string& raw) {
  Document doc;
  // The body's own stream type, so that the 16-byte scan applies; the escapes go through AnswerUtf8.
  rapidjson::InsituStringStream body(raw.data());
  doc.ParseStream<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag, AnswerUtf8>(body);
  if (doc.HasParseError()) {
    return fail(fmt::format("{} at offset {}", rapidjson::GetParseError_En(doc.GetParseError()),
                            doc.GetErrorOffset()));
  }
  Converter converter;
  converter.large = longestString(doc, nullptr, 0);
  auto out = converter.convert(doc, 0);
  if (!out || !converter.placeholder) return out;
  // Every other value is copied out by now, so the buffer is free: the string, unescaped in
  // place, moves to its start and the buffer becomes the value.
  const size_t length = converter.large->GetStringLength();
  std::memmove(raw.data(), converter.large->GetString(), length);
  raw.resize(length);
  *converter.placeholder = std::move(raw);
  return out;
}

}  // namespace vx::client
