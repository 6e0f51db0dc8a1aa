// The credentials file: where it is, the tokens and environment read from it (or from the host
// platform's variables, which come first), and the writer `login` stores through.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"

namespace vx::config {

// The credentials file: .config/vx/credentials below HomeDir(). Fails with HomeDir's error.
Result<std::string> CredentialsFile();

// The token every request is signed with, in this order: the platform's nuvo_space_token (or
// NUVO_SPACE_TOKEN), but only while nuvo_space_env (or NUVO_SPACE_ENV) is set too; else, when
// the credentials file names an environment (app_env, else appenv), the first non-empty of its
// apptoken, appkey and nuvo_token. nullopt when none is configured (a missing file included).
// Fails with the home directory's error or "open|read <path>: <cause>" when the file had to be
// read and could not be.
Result<std::optional<std::string>> LoadActiveToken();

// The configured application environment, lower case: the platform's nuvo_space_env (or
// NUVO_SPACE_ENV), else the file's app_env, else its appenv. nullopt when none is set. Fails as
// LoadActiveToken does when the file had to be read and could not be.
Result<std::optional<std::string>> LoadAppEnv();

// Replaces the credentials file with "apptoken=<trimmed `apptoken`>\n", followed by
// "app_env=<`appEnv` trimmed, lower case>\n" when that is non-empty. Every other line of an
// old file is dropped. Missing folders are created owner-only (0700); the file always ends
// owner-only (0600).
//
// The new content goes to a temporary file beside the target, is synced and then renamed over
// it, so the old file stays whole until the new one is complete. Temporary files that earlier
// saves killed before their rename left behind are removed. When the credentials path is
// a symbolic link, its final target is replaced and the link is kept.
//
// Fails with the home directory's error, or "<operation> <path>: <cause>" for the first file
// system step that failed; the old file is then untouched and no temporary file is left.
Status SaveApptokenCredentials(const std::string& apptoken, const std::string& appEnv = "");

// Stores a gateway key: exactly what SaveApptokenCredentials(`token`, `appEnv`) stores.
Status SaveNuvoToken(const std::string& token, const std::string& appEnv);

// Removes the credentials file, and first the temporary files that a save killed before its
// rename left beside it, which may hold a token too. Nothing else is touched. True when
// anything was removed, false when neither was there. Fails with the home directory's error,
// "remove <path>: <cause>", or "open|read <folder>: <cause>" when the folder cannot be listed.
Result<bool> RemoveCredentials();

}  // namespace vx::config
