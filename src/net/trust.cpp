// Trusted certificate locations: the curl tool's variables, and the hashed folder in place of the
// bundle.
#include "net/trust.h"

#include "base/env.h"
#include "net/curl_api.h"

namespace vx::net {

CaLocations caLocations(const CaLocations& builtIn) {
  const std::string curlBundle = getEnv("CURL_CA_BUNDLE");
  const std::string file = curlBundle.empty() ? getEnv("SSL_CERT_FILE") : curlBundle;
  const std::string dir = curlBundle.empty() ? getEnv("SSL_CERT_DIR") : "";
  CaLocations chosen{file.empty() ? builtIn.bundle : file, dir.empty() ? builtIn.folders : dir};
  if (file.empty() && !builtIn.folders.empty()) {
    // The built-in folder stands for the built-in bundle, beside any folder named.
    chosen.bundle.clear();
    if (chosen.folders != builtIn.folders) chosen.folders += ":" + builtIn.folders;
  }
  return chosen;
}

void trustCaLocations(CURL* handle) {
  // Left unset by a libcurl too old to tell: then nothing is changed.
  char* bundle = nullptr;
  char* folders = nullptr;
  curl::getText(handle, CURLINFO_CAINFO, &bundle);
  curl::getText(handle, CURLINFO_CAPATH, &folders);
  const CaLocations builtIn{bundle ? bundle : "", folders ? folders : ""};
  const CaLocations chosen = caLocations(builtIn);
  auto set = [&](CURLoption option, const std::string& value, const std::string& builtInValue) {
    if (value != builtInValue) curl::setText(handle, option, value.empty() ? nullptr : value.c_str());
  };
  set(CURLOPT_CAINFO, chosen.bundle, builtIn.bundle);
  set(CURLOPT_CAPATH, chosen.folders, builtIn.folders);
}

}  // namespace vx::net
