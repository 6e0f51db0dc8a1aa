// The batch upload endpoint, tools/upload/batch.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "spaces/registry.h"

namespace dev::tools {

struct FilePart {
  std::string filename;
  std::string content;
};

// The decoded multipart form: its text fields and, in order, the parts named "files".
struct Form {
  std::map<std::string, std::string> fields;
  std::vector<FilePart> files;
};

// tools/upload/batch. Fields: `relative_paths` (a JSON array of paths inside the
// space, one per file part, in order) and `overwrite` ("true" replaces existing files).
// Answers `total` and `results` [{success, overwritten, status_code, relative_path,
// file {file_size, path, mtime}, error}], plus counts. Each file stands alone: an
// existing file without `overwrite` is refused with status_code 409, a path outside
// the space with 400, and the other files are still stored.
nlohmann::json uploadBatch(const spaces::Space& space, const Form& form);

}  // namespace dev::tools
