// libcurl, loaded when the first request is about to go out. Loading it and the thirty-odd
// libraries it needs costs more than everything else vx does before a request, so commands that
// send nothing (help, version, usage errors, confirmation and sign-in hints) never pay for it.
// On POSIX systems vx does not link libcurl: <curl/curl.h> is included for its types and constants
// only, and the system's library is opened by the name the build gives (VX_SYSTEM_LIBCURL:
// libcurl.so.4 on Linux, /usr/lib/libcurl.4.dylib on macOS).
// Windows has no system libcurl, so there vx links a static one and load() only initialises it.
#pragma once

#include <curl/curl.h>

#include "base/error.h"

namespace vx::net::curl {

// Loads the system's libcurl, resolves the functions below and initialises libcurl, once per process;
// later calls give the first outcome. Fails with the dynamic loader's message (on Windows, only
// when libcurl cannot initialise).
Status load();

// The wrappers below stand for libcurl's functions of the matching names (easyInit for
// curl_easy_init, urlGet for curl_url_get...) and answer as they do. The two that make a handle,
// easyInit and urlInit, load libcurl first and give nullptr when it cannot be loaded (or is out of
// memory); the others need a handle or a result that only a loaded libcurl gives.

CURL* easyInit();
void easyCleanup(CURL* handle);
CURLcode easyPerform(CURL* handle);
const char* easyStrerror(CURLcode code);

// curl_easy_setopt, one function per kind of value the option takes.
CURLcode setLong(CURL* handle, CURLoption option, long value);
CURLcode setOffset(CURL* handle, CURLoption option, curl_off_t value);
// `value` may be nullptr, which restores "none" for options whose default is a path.
CURLcode setText(CURL* handle, CURLoption option, const char* value);
CURLcode setPointer(CURL* handle, CURLoption option, void* value);
CURLcode setCallback(CURL* handle, CURLoption option, curl_write_callback value);
CURLcode setCallback(CURL* handle, CURLoption option, curl_xferinfo_callback value);
CURLcode setCallback(CURL* handle, CURLoption option, curl_seek_callback value);

// curl_easy_getinfo, one function per kind of value the item gives.
CURLcode getLong(CURL* handle, CURLINFO info, long* value);
CURLcode getText(CURL* handle, CURLINFO info, char** value);

// Gives the new head of the list, or nullptr when out of memory (`list` is then unchanged).
curl_slist* slistAppend(curl_slist* list, const char* line);
void slistFreeAll(curl_slist* list);

CURLU* urlInit();
void urlCleanup(CURLU* url);
CURLUcode urlSet(CURLU* url, CURLUPart part, const char* content, unsigned int flags);
CURLUcode urlGet(CURLU* url, CURLUPart part, char** content, unsigned int flags);
// Frees text that libcurl allocated, such as urlGet's.
void free(void* memory);

}  // namespace vx::net::curl
