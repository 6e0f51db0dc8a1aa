// libcurl linked statically, as Windows has no system libcurl to load: the wrappers call it
// directly, and load() initialises it once.
#include "net/curl_api.h"

namespace vx::net::curl {

// The static local runs curl_global_init on the first call only, even when threads race to it. Its
// code is kept, so a failed start is reported by every later call and never retried.
Status load() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) return fail("libcurl failed to initialise");
  return {};
}

// Going through load() first keeps a failed initialisation from reaching curl_easy_init.
CURL* easyInit() { return load() ? curl_easy_init() : nullptr; }

void easyCleanup(CURL* handle) { curl_easy_cleanup(handle); }

CURLcode easyPerform(CURL* handle) { return curl_easy_perform(handle); }

const char* easyStrerror(CURLcode code) { return curl_easy_strerror(code); }

CURLcode setLong(CURL* handle, CURLoption option, long value) {
  return curl_easy_setopt(handle, option, value);
}

// long has 32 bits on Windows, so a body of 3 GiB (3221225472 bytes) would not fit setLong, whose
// limit is 2147483647.
CURLcode setOffset(CURL* handle, CURLoption option, curl_off_t value) {
  return curl_easy_setopt(handle, option, value);
}

// libcurl copies the string, except for CURLOPT_POSTFIELDS, whose bytes must stay valid until the
// transfer ends.
CURLcode setText(CURL* handle, CURLoption option, const char* value) {
  return curl_easy_setopt(handle, option, value);
}

CURLcode setPointer(CURL* handle, CURLoption option, void* value) {
  return curl_easy_setopt(handle, option, value);
}

// curl_easy_setopt is variadic; the typed overloads let the compiler reject a callback of another
// signature.
CURLcode setCallback(CURL* handle, CURLoption option, curl_write_callback value) {
  return curl_easy_setopt(handle, option, value);
}

CURLcode setCallback(CURL* handle, CURLoption option, curl_xferinfo_callback value) {
  return curl_easy_setopt(handle, option, value);
}

CURLcode setCallback(CURL* handle, CURLoption option, curl_seek_callback value) {
  return curl_easy_setopt(handle, option, value);
}

CURLcode getLong(CURL* handle, CURLINFO info, long* value) { return curl_easy_getinfo(handle, info, value); }

// The text belongs to the handle: don't free it, and copy it before easyCleanup.
CURLcode getText(CURL* handle, CURLINFO info, char** value) { return curl_easy_getinfo(handle, info, value); }

curl_slist* slistAppend(curl_slist* list, const char* line) { return curl_slist_append(list, line); }

void slistFreeAll(curl_slist* list) { curl_slist_free_all(list); }

CURLU* urlInit() { return load() ? curl_url() : nullptr; }

void urlCleanup(CURLU* url) { curl_url_cleanup(url); }

CURLUcode urlSet(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
  return curl_url_set(url, part, content, flags);
}

CURLUcode urlGet(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
  return curl_url_get(url, part, content, flags);
}

// Within this namespace, an unqualified free means this function, not the C library's.
void free(void* memory) { curl_free(memory); }

}  // namespace vx::net::curl
