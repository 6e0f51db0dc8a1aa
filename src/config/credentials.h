// The credentials writer: what `login` stores after a successful session check.
#pragma once

#include <string>

#include "base/error.h"

namespace vx::config {

// Replaces the credentials file with "apptoken=<trimmed `apptoken`>\n", followed by
// "app_env=<`appEnv` trimmed, lower case>\n" when that is non-empty. Every other line of an
// old file is dropped. Missing folders are created owner-only (0700); the file always ends
// owner-only (0600).
//
// The new content goes to a temporary file beside the target, is synced and then renamed over
// it, so the old file stays whole until the new one is complete. When the credentials path is
// a symbolic link, its final target is replaced and the link is kept.
//
// Fails with the home directory's error, or "<operation> <path>: <cause>" for the first file
// system step that failed; the old file is then untouched and no temporary file is left.
Status SaveApptokenCredentials(const std::string& apptoken, const std::string& appEnv = "");

// Stores a gateway key: exactly what SaveApptokenCredentials(`token`, `appEnv`) stores.
Status SaveNuvoToken(const std::string& token, const std::string& appEnv);

}  // namespace vx::config
