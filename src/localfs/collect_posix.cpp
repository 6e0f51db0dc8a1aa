// Expansion of local files and folders on POSIX systems: each entry examined relative to its open
// folder.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/buffer.h"
#include "localfs/collect.h"
#include "localfs/collect_platform.h"
#include "localfs/folder_entries.h"
#include "text/slash_path.h"

namespace vx::localfs {

namespace {

constexpr size_t kReservedFiles = size_t{1} << 20;

std::string_view lastElement(std::string_view absPath) {
  if (absPath == "/") return absPath;
  return absPath.substr(absPath.rfind('/') + 1);
}

std::string childPath(const std::string& dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path += dir;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// A descriptor closed on every way out.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// An open folder and its entries in ascending byte order of their names.
struct Listing {
  UniqueFd fd;
  std::vector<Entry> entries;
};

// Lists `path`. Links are followed only for a folder named on the command line, so a walk never
// leaves the tree it started in. Errors: "open <path>: <cause>", "readdirent <path>: <cause>".
Result<Listing> listFolder(const std::string& path, bool followLink) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  Listing listing{UniqueFd(::open(path.c_str(), flags)), {}};
  if (listing.fd.get() < 0) return std::unexpected(osError("open", path, errno));
  if (auto read = readEntries(listing.fd.get(), path, listing.entries); !read)
    return std::unexpected(read.error());
  // std::string compares with memcmp: unsigned byte order, as the plan's order requires.
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return listing;
}

// A path that the C library allocated.
using CPath = std::unique_ptr<char, decltype(&std::free)>;

// Whether the resolved `path` lies within the resolved folder `root` or is that folder. Nothing
// lies within an empty root.
bool liesWithin(std::string_view path, std::string_view root) {
  if (root.empty()) return false;
  if (root == "/") return true;
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

// One walk below a folder argument; appends to the plan of the whole Collect call.
class Walker {
 public:
  // `arg` as typed, `absPath` the folder it names.
  Walker(Plan& plan, std::string spacePrefix, const std::string& arg, const std::string& absPath)
      : plan_(plan), spacePrefix_(std::move(spacePrefix)), arg_(arg), absPath_(absPath) {}

  // Visits the entries of `listing` (the folder at `dirPath`, `rel` below the argument), depth
  // first. The error is the cause alone; the caller names the argument.
  Status visit(Listing listing, const std::string& dirPath, const std::string& rel) {
    // Examine every entry while the folder is open, relative to it, then close it: the walk
    // holds one descriptor at a time however deep the tree is. A folder needs no status here:
    // its listing, which comes next, examines it.
    for (Entry& entry : listing.entries) {
      if (entry.type == DT_DIR) {
        entry.isDir = true;
        continue;
      }
      struct stat st;
      if (::fstatat(listing.fd.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.err = errno;
      } else {
        entry.isDir = S_ISDIR(st.st_mode);
        entry.isLink = S_ISLNK(st.st_mode);
        entry.size = static_cast<int64_t>(st.st_size);
      }
    }
    listing.fd.reset();

    for (const Entry& entry : listing.entries) {
      const std::string& name = entry.name;
      std::string path = childPath(dirPath, name);
      if (entry.err != 0) return std::unexpected(osError("lstat", path, entry.err));
      if (entry.isDir) {
        // A folder that cannot be listed fails the walk even when its name would prune it.
        auto child = listFolder(path, false);
        if (!child) return std::unexpected(child.error());
        if (isSkipped(name)) continue;
        const std::string childRel = rel.empty() ? name : rel + '/' + name;
        if (auto walked = visit(std::move(*child), path, childRel); !walked) return walked;
        continue;
      }
      if (isSkipped(name)) {
        ++plan_.skipped;
        continue;
      }
      if (entry.isLink) {
        const LinkTarget target = resolveLink(path);
        addWalkedLink(plan_, spacePrefix_, scratch_, rel, name, std::move(path), target, arg_);
        continue;
      }
      addWalkedFile(plan_, spacePrefix_, scratch_, rel, name, std::move(path), entry.size);
    }
    return {};
  }

 private:
  // Where the link at `path` leads, and whether that lies inside the walked folder.
  LinkTarget resolveLink(const std::string& path) {
    CPath real(::realpath(path.c_str(), nullptr), &std::free);
    struct stat st {};
    if (!real || ::stat(real.get(), &st) != 0) return LinkTarget{std::strerror(errno)};
    return LinkTarget{"", liesWithin(real.get(), root()), S_ISDIR(st.st_mode),
                      static_cast<int64_t>(st.st_size)};
  }

  // The walked folder with its own links resolved, found at the first link met: most walks meet
  // none. Empty when it cannot be resolved, so that no link counts as inside.
  const std::string& root() {
    if (!root_) {
      CPath real(::realpath(absPath_.c_str(), nullptr), &std::free);
      root_ = real ? std::string(real.get()) : std::string();
    }
    return *root_;
  }

  Plan& plan_;
  std::string scratch_;
  // The space path of the argument folder itself; already clean, so joining below it again
  // gives the same text as joining the destination, the folder name and the relative path.
  std::string spacePrefix_;
  const std::string& arg_;
  const std::string& absPath_;
  std::optional<std::string> root_;
};

// `arg` made absolute against `cwd` and cleaned, without resolving links.
std::string absoluteClean(const std::string& arg, const std::string& cwd) {
  if (!arg.empty() && arg.front() == '/') return text::cleanSlashPath(arg);
  return text::cleanSlashPath(cwd + '/' + arg);
}

Result<std::string> currentFolder() {
  CPath cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return std::unexpected(wrapError("getwd", Error{std::strerror(errno)}));
  return std::string(cwd.get());
}

Status collectOne(const std::string& arg, const std::string& destDir, std::optional<std::string>& cwd,
                  Plan& plan) {
  if ((arg.empty() || arg.front() != '/') && !cwd) {
    auto current = currentFolder();
    if (!current) return std::unexpected(wrapError(fmt::format("invalid path {}", arg), current.error()));
    cwd = std::move(*current);
  }
  std::string absPath = absoluteClean(arg, cwd ? *cwd : std::string());

  struct stat st {};
  if (::stat(absPath.c_str(), &st) != 0) {
    return std::unexpected(wrapError(fmt::format("cannot access {}", arg), osError("stat", absPath, errno)));
  }
  const std::string name(lastElement(absPath));
  if (S_ISDIR(st.st_mode)) {
    // A folder argument that is a link stands for the folder it points to; below it, no link
    // is followed.
    Status walked = [&]() -> Status {
      auto listing = listFolder(absPath, true);
      if (!listing) return std::unexpected(listing.error());
      Walker walker(plan, joinSpacePath(destDir, {name}), arg, absPath);
      return walker.visit(std::move(*listing), absPath, "");
    }();
    if (!walked) return std::unexpected(wrapError(fmt::format("walk {}", arg), walked.error()));
    return {};
  }
  if (isSkipped(name)) {
    ++plan.skipped;
    return {};
  }
  plan.files.push_back(File{absPath, joinSpacePath(destDir, {name}), static_cast<int64_t>(st.st_size)});
  return {};
}

}  // namespace

Status collectInto(Plan& plan, const std::vector<std::string>& paths, const std::string& destDir) {
  // Room for a large plan up front: capacity never touched costs address space only, while
  // growing by doubling would copy the records again and again and touch twice the memory,
  // and a page touched for the first time costs more than examining a file.
  plan.files.reserve(kReservedFiles);
  adviseHugePages(plan.files.data(), kReservedFiles * sizeof(File));
  std::optional<std::string> cwd;
  for (const std::string& arg : paths) {
    if (auto collected = collectOne(arg, destDir, cwd, plan); !collected) return collected;
  }
  return {};
}

}  // namespace vx::localfs
