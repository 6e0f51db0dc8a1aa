// The account's home from the password database.
#include "base/home_account.h"

#include <pwd.h>
#include <unistd.h>

namespace vx {

std::string accountHome() {
  struct passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? std::string(pw->pw_dir) : std::string();
}

}  // namespace vx
