// Where the certificate authorities that HTTPS answers are checked against come from.
#pragma once

#include <string>

#include <curl/curl.h>

namespace vx::net {

// The two places libcurl takes trusted certificates from; empty means none.
struct CaLocations {
  std::string bundle;   // one file of certificates, all parsed for every connection
  std::string folders;  // hashed folders, separated by ':', read one issuer at a time
};

// The locations for this process's environment, given libcurl's built-in ones. CURL_CA_BUNDLE
// names the bundle (and the SSL_CERT_* variables are then ignored); otherwise SSL_CERT_FILE names
// the bundle and SSL_CERT_DIR the folders, as in the curl tool. Where the built-in bundle would be
// used and libcurl also knows a built-in folder, the folder takes the bundle's place: the system
// keeps the same certificates in both, and reading the one issuer a server needs from the folder
// costs far less than parsing the ~140 certificates of the bundle on every request.
CaLocations caLocations(const CaLocations& builtIn);

// Sets `handle`'s trusted locations from caLocations of libcurl's built-in ones; settings that
// match the built-in ones are left alone.
void trustCaLocations(CURL* handle);

}  // namespace vx::net
