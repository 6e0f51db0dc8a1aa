// HTTP side of the service: authentication, routing of every endpoint at its native
// and gateway paths, and the JSON answers.
#pragma once

#include <filesystem>
#include <shared_mutex>

#include <httplib.h>

#include "config.h"
#include "spaces/registry.h"

namespace dev::http {

// Everything a request may use. File-changing endpoints take `files` exclusively and
// file reads share it, so a read never sees a batch or patch half done.
struct Service {
  Service(config::Config config, std::filesystem::path dataDir, bool askUpdate)
      : registry(std::move(config), std::move(dataDir)), askUpdate(askUpdate) {}

  spaces::Registry registry;
  bool askUpdate;                            // answer every request with X-VX-CLI-Refresh: 1
  size_t maxBody = config::kDefaultMaxBody;  // largest request body taken, after decompression
  std::shared_mutex files;
};

// Registers every endpoint of `service` on `server`, below "/api/v1/" and
// "/gw/space/api/v1/", and sets the server's worker count and read time-out. Every
// answer is one JSON object: 401 when the token is missing or unknown (answered before
// any body is read), 404 for an unknown endpoint, 405 for a wrong method, 413 for a
// body over `service.maxBody`, 400 for a malformed body, 403 for a space the user may
// not reach, and 200 for every tool result, failures included.
void installRoutes(httplib::Server& server, Service& service);

}  // namespace dev::http
