// Sets environment variables for one test and restores them afterwards.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#ifdef _WIN32
#include "base/win32.h"
#endif

namespace vx::test {

// The value of one variable of this process, nullopt when unset.
inline std::optional<std::string> currentVariable(const std::string& name) {
#ifdef _WIN32
  const wchar_t* value = ::_wgetenv(win32::toUtf16(name).c_str());
  return value ? std::optional<std::string>(win32::fromUtf16(value)) : std::nullopt;
#else
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
#endif
}

// Sets or (nullopt) removes one variable of this process; on Windows through the wide
// environment, which is where vx reads it.
inline void setVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  ::_wputenv_s(win32::toUtf16(name).c_str(), value ? win32::toUtf16(*value).c_str() : L"");
#else
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
#endif
}

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(std::initializer_list<std::pair<const std::string, std::optional<std::string>>> vars) {
    for (const auto& [name, value] : vars) set(name, value);
  }
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_) setVariable(name, old);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // nullopt unsets the variable.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) saved_[name] = currentVariable(name);
    setVariable(name, value);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vx::test
