// libcurl through dlopen: the functions vx calls, resolved once, behind typed wrappers.
#include "net/curl_api.h"

#include <cstdlib>

#include <dlfcn.h>

namespace vx::net::curl {

namespace {

// The libcurl functions vx calls, typed as the header declares them.
struct Functions {
  decltype(&curl_global_init) globalInit;
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_cleanup) easyCleanup;
  decltype(&curl_easy_setopt) easySetopt;
  decltype(&curl_easy_perform) easyPerform;
  decltype(&curl_easy_getinfo) easyGetinfo;
  decltype(&curl_easy_strerror) easyStrerror;
  decltype(&curl_slist_append) slistAppend;
  decltype(&curl_slist_free_all) slistFreeAll;
  decltype(&curl_url) urlInit;
  decltype(&curl_url_cleanup) urlCleanup;
  decltype(&curl_url_set) urlSet;
  decltype(&curl_url_get) urlGet;
  decltype(&curl_free) free;
};

// Points `slot` at the library's function `name`; false when the library lacks it.
template <typename Function>
bool resolve(void* library, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(::dlsym(library, name));
  return slot != nullptr;
}

// Opens libcurl and what it needs. One of those, librtmp, brings GnuTLS, whose constructor would
// set itself up on loading (parsing its ASN.1 tables: about 4% of a whole request), though vx never
// speaks RTMP and libcurl's TLS is OpenSSL: GnuTLS is asked to wait for an explicit initialisation
// instead. The variable is set only while loading, so that no process vx starts inherits it.
void* openLibrary() {
  constexpr const char* kSkipInit = "GNUTLS_NO_IMPLICIT_INIT";
  const bool ownSetting = std::getenv(kSkipInit) == nullptr;
  if (ownSetting) ::setenv(kSkipInit, "1", 0);
  // Functions are bound on first call, as when a program is linked to libcurl.
  void* library = ::dlopen(VX_SYSTEM_LIBCURL, RTLD_LAZY | RTLD_LOCAL);
  if (ownSetting) ::unsetenv(kSkipInit);
  return library;
}

Result<Functions> open() {
  // Stays loaded until the process ends.
  void* library = openLibrary();
  if (!library) return fail(::dlerror());
  Functions f{};
  const bool complete =
      resolve(library, "curl_global_init", f.globalInit) && resolve(library, "curl_easy_init", f.easyInit) &&
      resolve(library, "curl_easy_cleanup", f.easyCleanup) &&
      resolve(library, "curl_easy_setopt", f.easySetopt) &&
      resolve(library, "curl_easy_perform", f.easyPerform) &&
      resolve(library, "curl_easy_getinfo", f.easyGetinfo) &&
      resolve(library, "curl_easy_strerror", f.easyStrerror) &&
      resolve(library, "curl_slist_append", f.slistAppend) &&
      resolve(library, "curl_slist_free_all", f.slistFreeAll) && resolve(library, "curl_url", f.urlInit) &&
      resolve(library, "curl_url_cleanup", f.urlCleanup) && resolve(library, "curl_url_set", f.urlSet) &&
      resolve(library, "curl_url_get", f.urlGet) && resolve(library, "curl_free", f.free);
  if (!complete) return fail(::dlerror());
  if (f.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return fail("libcurl failed to initialise");
  return f;
}

const Result<Functions>& library() {
  static const Result<Functions> loaded = open();
  return loaded;
}

// Only reached with a handle or a result of libcurl's, so the library is loaded.
const Functions& fn() { return *library(); }

}  // namespace

Status load() {
  if (const auto& loaded = library(); !loaded) return std::unexpected(loaded.error());
  return {};
}

CURL* easyInit() { return load() ? fn().easyInit() : nullptr; }

void easyCleanup(CURL* handle) { fn().easyCleanup(handle); }

CURLcode easyPerform(CURL* handle) { return fn().easyPerform(handle); }

const char* easyStrerror(CURLcode code) { return fn().easyStrerror(code); }

CURLcode setLong(CURL* handle, CURLoption option, long value) {
  return fn().easySetopt(handle, option, value);
}

CURLcode setOffset(CURL* handle, CURLoption option, curl_off_t value) {
  return fn().easySetopt(handle, option, value);
}

CURLcode setText(CURL* handle, CURLoption option, const char* value) {
  return fn().easySetopt(handle, option, value);
}

CURLcode setPointer(CURL* handle, CURLoption option, void* value) {
  return fn().easySetopt(handle, option, value);
}

CURLcode setCallback(CURL* handle, CURLoption option, curl_write_callback value) {
  return fn().easySetopt(handle, option, value);
}

CURLcode setCallback(CURL* handle, CURLoption option, curl_xferinfo_callback value) {
  return fn().easySetopt(handle, option, value);
}

CURLcode setCallback(CURL* handle, CURLoption option, curl_seek_callback value) {
  return fn().easySetopt(handle, option, value);
}

CURLcode getLong(CURL* handle, CURLINFO info, long* value) { return fn().easyGetinfo(handle, info, value); }

CURLcode getText(CURL* handle, CURLINFO info, char** value) { return fn().easyGetinfo(handle, info, value); }

curl_slist* slistAppend(curl_slist* list, const char* line) { return fn().slistAppend(list, line); }

void slistFreeAll(curl_slist* list) { fn().slistFreeAll(list); }

CURLU* urlInit() { return load() ? fn().urlInit() : nullptr; }

void urlCleanup(CURLU* url) { fn().urlCleanup(url); }

CURLUcode urlSet(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
  return fn().urlSet(url, part, content, flags);
}

CURLUcode urlGet(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
  return fn().urlGet(url, part, content, flags);
}

void free(void* memory) { fn().free(memory); }

}  // namespace vx::net::curl
