// The held-back requests, read from their payloads.
#include "held_back_request.h"

#include <string>

#include <nlohmann/json.hpp>

#include "cmd/consent.h"

namespace vx::test {

// Judges a request by its path first and reads the JSON body only where the path does not settle
// the matter; cmd decides which files are scratch and which ones a patch names.
bool isHeldBackRequest(const RecordedRequest& request) {
  constexpr std::string_view kTools = "/api/v1/tools/";
  if (!request.path.starts_with(kTools)) return false;
  const std::string tool = request.path.substr(kTools.size());
  if (tool == "upload/batch") return true;
  // With exceptions off, a body that is not JSON parses to a discarded value, which is no object,
  // so it counts as not held back.
  const auto payload = nlohmann::json::parse(request.body, nullptr, false);
  if (!payload.is_object()) return false;
  // A delete without dry_run counts as a preview; it takes an explicit false to be held back.
  if (tool == "delete/batch") return payload.value("dry_run", true) == false;
  const std::string path = payload.value("filepath", "");
  if (tool == "write/file") return !payload.value("temporary", false) && !cmd::isScratchPath(path);
  if (tool != "write/patch") return false;
  bool visible = !cmd::isScratchPath(path);
  for (const std::string& file : cmd::patchedFiles(payload.value("patch", ""))) {
    visible = visible || !cmd::isScratchPath(file);
  }
  return visible;
}

}  // namespace vx::test
