// A request as a test server recorded it; apart from the servers, so that a target without the
// HTTP library (the hook's fuzz target) can read what its raw server recorded.
#include "loopback_server.h"

#include "text/strings.h"

namespace vx::test {

std::string RecordedRequest::header(const std::string& name) const {
  auto it = headers.find(text::toLower(name));
  return it == headers.end() ? "" : it->second;
}

bool RecordedRequest::hasHeader(const std::string& name) const {
  return headers.count(text::toLower(name)) > 0;
}

}  // namespace vx::test
