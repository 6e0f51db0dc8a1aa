// Telling, from what reached a test server, whether vx sent a request it holds back for --yes.
#pragma once

#include "loopback_server.h"

namespace vx::test {

// Whether `request` is one that vx sends only after --yes: a web-visible write or patch (a patch
// naming any file outside scratch), an upload, a delete that is not a preview.
bool isHeldBackRequest(const RecordedRequest& request);

}  // namespace vx::test
