// Previews and summaries of the bulk upload and delete commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/writer.h"
#include "localfs/collect.h"

namespace vx::render {

void UploadPreview(Writer& w, const std::vector<localfs::File>& files, const std::string& spaceID,
                   const std::string& destDir, int64_t skipped);
void UploadSummary(Writer& w, const nlohmann::json& result);
// Binary multiples with one decimal, ties to even: "1.2 KB", "1023 B".
std::string formatSize(int64_t size);

void DeletePreview(Writer& w, const nlohmann::json& result, const std::string& spaceRoot);
void DeleteSummary(Writer& w, const nlohmann::json& result);

}  // namespace vx::render
