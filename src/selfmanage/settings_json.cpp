// Settings JSON that keeps numbers as written.
#include "selfmanage/settings_json.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

namespace vx::selfmanage {

namespace {

// A number is held as its text in a binary value, which JSON text can never produce, so it
// cannot be mistaken for anything a file holds.
ojson rawNumber(std::string_view text) {
  return ojson::binary(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// An object's members as the plain list they are.
using Members = ojson::object_t::Container;
Members& membersOf(ojson& object) { return object.get_ref<ojson::object_t&>(); }
const Members& membersOf(const ojson& object) { return object.get_ref<const ojson::object_t&>(); }

std::string_view numberText(const ojson& value) {
  const auto& bytes = value.get_binary();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Builds the document from the parser's events. Members are found through an index per open
// object, where the library's ordered objects would search their whole list for every key.
class ExactBuilder {
 public:
  ojson root;
  std::string error;

  bool null() { return scalar(nullptr); }
  bool boolean(bool value) { return scalar(value); }
  // Only text starting with "-" reaches here, so 0 was written "-0".
  bool number_integer(std::int64_t value) {
    return scalar(rawNumber(value == 0 ? "-0" : std::to_string(value)));
  }
  bool number_unsigned(std::uint64_t value) { return scalar(rawNumber(std::to_string(value))); }
  // Also integers too wide for 64 bits; `text` is the number as written.
  bool number_float(double, const std::string& text) { return scalar(rawNumber(text)); }
  bool string(std::string& value) { return scalar(std::move(value)); }
  bool binary(ojson::binary_t&) { return false; }  // JSON text has none
  bool start_object(std::size_t) { return open(ojson::object()); }
  bool start_array(std::size_t) { return open(ojson::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    Open& object = open_.back();
    Members& members = membersOf(*object.value);
    auto [it, added] = object.index.try_emplace(name, members.size());
    if (added) members.emplace_back(std::move(name), nullptr);
    object.member = it->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = e.what();
    return false;
  }

 private:
  struct Open {
    ojson* value;
    std::unordered_map<std::string, std::size_t> index;  // objects: member name to position
    std::size_t member = 0;                              // objects: where the next value goes
  };
  // The containers not yet closed, outermost first. Values are added only to the last, so the
  // others never move in memory while it is open.
  std::vector<Open> open_;

  // Puts `value` where the document's next value goes and returns where it now lives.
  ojson& add(ojson value) {
    if (open_.empty()) return root = std::move(value);
    Open& parent = open_.back();
    if (parent.value->is_array()) {
      auto& elements = parent.value->get_ref<ojson::array_t&>();
      elements.push_back(std::move(value));
      return elements.back();
    }
    return membersOf(*parent.value)[parent.member].second = std::move(value);
  }

  bool scalar(ojson value) {
    add(std::move(value));
    return true;
  }

  bool open(ojson container) {
    if (open_.size() >= kMaxJsonDepth) {
      error = fmt::format("nested deeper than {} levels", kMaxJsonDepth);
      return false;
    }
    open_.push_back(Open{&add(std::move(container)), {}, 0});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }
};

// Counts the document's own keys named `wanted`; stops at the second.
struct TopLevelKeyCounter : nlohmann::json_sax<ojson> {
  std::string_view wanted;
  int depth = 0;
  int seen = 0;

  explicit TopLevelKeyCounter(std::string_view key) : wanted(key) {}
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth <= kMaxJsonDepth; }
  bool start_array(std::size_t) override { return ++depth <= kMaxJsonDepth; }
  bool end_object() override { return --depth, true; }
  bool end_array() override { return --depth, true; }
  bool key(string_t& name) override { return !(depth == 1 && name == wanted && ++seen > 1); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

void indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

// nlohmann's own text of a string, boolean or null, escaped as it escapes. Invalid UTF-8 can
// only come from vx's own paths; it is written as U+FFFD rather than failing.
std::string scalarText(const ojson& value) {
  return value.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

// Recursion is bounded: parsed documents are at most kMaxJsonDepth deep.
void write(std::string& out, const ojson& value, int level) {
  if (value.is_binary()) {
    out += numberText(value);
  } else if (value.is_object() && !value.empty()) {
    out += "{\n";
    const Members& members = membersOf(value);
    for (std::size_t i = 0; i < members.size(); ++i) {
      indent(out, level + 1);
      out += scalarText(ojson(members[i].first));
      out += ": ";
      write(out, members[i].second, level + 1);
      out += i + 1 < members.size() ? ",\n" : "\n";
    }
    indent(out, level);
    out += '}';
  } else if (value.is_array() && !value.empty()) {
    out += "[\n";
    const auto& elements = value.get_ref<const ojson::array_t&>();
    for (std::size_t i = 0; i < elements.size(); ++i) {
      indent(out, level + 1);
      write(out, elements[i], level + 1);
      out += i + 1 < elements.size() ? ",\n" : "\n";
    }
    indent(out, level);
    out += ']';
  } else {
    out += scalarText(value);
  }
}

}  // namespace

Result<ojson> parseJson(std::string_view text) {
  ExactBuilder builder;
  if (!ojson::sax_parse(text, &builder)) return fail(builder.error);
  return std::move(builder.root);
}

bool repeatsTopLevelKey(std::string_view text, std::string_view key) {
  TopLevelKeyCounter counter(key);
  ojson::sax_parse(text, &counter);
  return counter.seen > 1;
}

std::string dumpJson(const ojson& value) {
  std::string out;
  write(out, value, 0);
  return out;
}

std::string kindName(const ojson& value) { return value.is_binary() ? "number" : value.type_name(); }

void appendMember(ojson& object, std::string key, ojson value) {
  membersOf(object).emplace_back(std::move(key), std::move(value));
}

}  // namespace vx::selfmanage
