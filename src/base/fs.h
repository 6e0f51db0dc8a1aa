// Local file-system helpers: lexical path forms, folder checks and creation, whole-file reads.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "base/error.h"

namespace vx {

// A path from UTF-8 text, and back: the one place where vx's text meets a path. Every path vx
// names is UTF-8; on Windows a path made straight from a std::string would be read in the
// console's code page instead. On POSIX systems the bytes pass unchanged; on Windows ill-formed
// UTF-8, and a lone surrogate in a name the system gives (NTFS allows one), become U+FFFD.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

// `path` cleaned lexically: repeated "/" and "." elements go, ".." removes the element before
// it (at the root it is dropped), a trailing "/" goes, and an empty result becomes ".". On
// Windows "\" separates elements as "/" does, the result is in the native form (with "\"), and a
// root such as "C:\" keeps its separator.
std::string cleanPath(std::string_view path);

// `base` followed by each of `parts` (relative elements; an empty one adds nothing), cleaned as
// cleanPath does: joinPath(home, {".agents", "skills", name}).
std::string joinPath(std::string_view base, std::initializer_list<std::string_view> parts);

// Everything before the last element of `path`, as written: "/" for an element at the root,
// "." when `path` has no folder part. A trailing "/" makes the text before it the answer.
std::string dirOf(const std::string& path);

// The last element of `path` once trailing "/"s are dropped: "." for empty text, "/" for the root.
// On Windows "\" counts as "/" does in both, and a root ("C:\") is its own last element.
std::string baseOf(std::string_view path);

// `path` made absolute against the current folder and cleaned; links are not resolved. Fails
// only when the current folder cannot be found ("getwd .: <cause>").
Result<std::string> absPath(const std::string& path);

// True when `path` names a folder, links followed; false when it does not or cannot be examined.
bool isDirectory(const std::string& path);

// The type and permission bits (st_mode) of what is at `path`, links followed; nullopt when its
// status cannot be read. On Windows the bits are the C library's: read and write for all, or
// read alone for a read-only file.
std::optional<mode_t> fileMode(const std::string& path);

// Creates `path` and its missing parents with `mode` (before the umask). A folder already there
// is fine; anything else in the way fails with "mkdir <that path>: Not a directory", and a
// failed creation with "mkdir <path>: <cause>". A `path` of PATH_MAX bytes or more fails with
// "mkdir <path>: File name too long" before anything is made. On Windows the folders take their
// permissions from the folder they are made in, and `mode` is not used.
Status mkdirAll(const std::string& path, mode_t mode);

// The whole content of the file at `path`; nullopt when there is nothing there (also when a
// folder on the way is a file). Fails with "open <path>: <cause>" or "read <path>: <cause>"
// when the file is there but cannot be read; a FIFO, socket or device is never waited on and
// fails with "read <path>: not a regular file" (on Windows: whatever is not a file on disk).
Result<std::optional<std::string>> readFileIfExists(const std::string& path);

}  // namespace vx
