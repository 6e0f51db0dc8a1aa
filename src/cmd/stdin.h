// Standard input read whole, for the commands that take their content from it.
#pragma once

#include <istream>
#include <string>

#include "base/error.h"
#include "base/writer.h"

namespace vx::cmd {

// The whole of `in`, or the cause of a failed read ("input/output error").
Result<std::string> readAll(std::istream& in);

// The whole of `io.in`. A failed read prints "error reading stdin: <cause>" and ends with
// status 1: it must not become an empty (or cut) file on the service.
std::string readStandardInput(Streams& io);

}  // namespace vx::cmd
