// Changes to a set of files, held in memory and then written all or nothing.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "api/result.h"

namespace dev::files {

class FileSet {
 public:
  // The content `target` has with the changes staged so far: its bytes, or nullopt
  // when it does not exist. A folder is an INVALID_ARGUMENT failure naming `shown`.
  // With `linkItself` a symbolic link counts as an existing file of its own.
  std::expected<std::optional<std::string>, api::ToolError> current(const std::filesystem::path& target,
                                                                    const std::string& shown,
                                                                    bool linkItself) const;

  // Stages `content` for `target`; nullopt stages its removal. A later stage wins.
  void stage(const std::filesystem::path& target, std::optional<std::string> content);

  // Writes every staged change. When one fails, the changes already made are undone
  // (files, links and absences put back) and the failure is INTERNAL.
  std::expected<void, api::ToolError> commit() const;

 private:
  std::map<std::filesystem::path, std::optional<std::string>> staged_;
};

}  // namespace dev::files
