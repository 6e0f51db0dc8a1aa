// Notebook cells and outputs.
#include "content/notebook.h"

namespace dev::content {

namespace {

using nlohmann::json;

// A text field of `obj`; empty when absent or of another kind, so no notebook can make reading fail.
std::string str(const json& obj, const char* key) {
  // find() neither inserts a missing key nor throws for one, so the read-only object can be probed
  // freely.
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : "";
}

// Notebook text fields are either one string or a list of lines.
std::string joined(const json& v) {
  // List items are joined without a separator because they carry their own line ends: ["a\n", "b"]
  // becomes "a\nb". Items that are not strings are skipped, and any other kind of value gives an
  // empty text.
  if (v.is_string()) return v.get<std::string>();
  std::string out;
  if (v.is_array()) {
    for (const json& part : v) {
      if (part.is_string()) out += part.get<std::string>();
    }
  }
  return out;
}

// Renders an output that offers the same result in several media types. The plain text is kept
// next to at most one image, the first type found in the order of the list below.
json displayOutput(const json& o, const std::string& type) {
  json out = {{"type", type}, {"text", ""}};
  const json data = o.value("data", json::object());
  if (!data.is_object()) return out;
  // The contains() tests here and below are required: `data` is const, and operator[] on a const
  // object must not be given a missing key.
  if (data.contains("text/plain")) out["text"] = joined(data["text/plain"]);
  for (const char* mediaType : {"image/png", "image/jpeg", "image/gif", "image/svg+xml"}) {
    if (data.contains(mediaType)) {
      // Stored images are already base64 text; only line breaks need to go.
      std::string b64 = joined(data[mediaType]);
      std::erase(b64, '\n');
      out["image_base64"] = b64;
      out["image_media_type"] = mediaType;
      break;
    }
  }
  return out;
}

// Picks the rendering by output type. An unknown type keeps its name with an empty text, so the
// output still shows up in the cell. The caller must pass an object, because value() throws on
// other kinds.
json renderOutput(const json& o) {
  const std::string type = str(o, "output_type");
  if (type == "stream") return {{"type", "stream"}, {"text", joined(o.value("text", json()))}};
  if (type == "display_data" || type == "execute_result") return displayOutput(o, type);
  if (type == "error") {
    // Only the name and message are used, as in "NameError: name 'x' is not defined"; the
    // traceback is left out.
    return {{"type", "error"}, {"text", str(o, "ename") + ": " + str(o, "evalue")}};
  }
  return {{"type", type}, {"text", ""}};
}

// Prefers language_info.name and falls back to kernelspec.language when the former is absent,
// empty or not a string. With neither, the language is empty, which is not an error.
std::string languageOf(const json& doc) {
  const json meta = doc.value("metadata", json::object());
  if (!meta.is_object()) return "";
  if (meta.contains("language_info") && meta["language_info"].is_object()) {
    std::string name = str(meta["language_info"], "name");
    if (!name.empty()) return name;
  }
  if (meta.contains("kernelspec") && meta["kernelspec"].is_object())
    return str(meta["kernelspec"], "language");
  return "";
}

}  // namespace

// Only text that is not a JSON object or lacks a `cells` array fails the call. Damage further down
// costs just the affected cell, output or field.
std::expected<nlohmann::json, std::string> renderNotebook(std::string_view text) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::unexpected("the file is not valid JSON");
  if (!doc.contains("cells") || !doc["cells"].is_array())
    return std::unexpected("the file has no \"cells\" list");
  json cells = json::array();
  int index = 0;
  for (const json& c : doc["cells"]) {
    if (!c.is_object()) continue;
    json outputs = json::array();
    if (c.contains("outputs") && c["outputs"].is_array()) {
      for (const json& o : c["outputs"]) {
        if (o.is_object()) outputs.push_back(renderOutput(o));
      }
    }
    // The index advances only for cells that are kept, so it matches the position in the answer. A
    // list of object, number, object gives indexes 0 and 1 and a total of 2.
    cells.push_back({{"index", index++},
                     {"cell_type", str(c, "cell_type")},
                     {"source", joined(c.value("source", json()))},
                     {"outputs", outputs}});
  }
  return json{{"language", languageOf(doc)}, {"total_cells", cells.size()}, {"cells", cells}};
}

}  // namespace dev::content
