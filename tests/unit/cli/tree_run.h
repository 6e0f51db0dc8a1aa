// Runs command lines against the sample tree, for the tests of the parser's files.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command.h"
#include "sample_tree.h"

namespace vx::cli {

struct Outcome {
  bool ok = false;
  std::string error;  // the returned error's message
  std::string out;
  std::string err;
};

// The sample tree, whose steps record what ran.
class TreeRun : public testing::Test, protected test::SampleTree {
 protected:
  Outcome run(const std::vector<std::string>& argv) {
    events.clear();
    args.clear();
    StringWriter out, err;
    std::istringstream in;
    Streams io{out, err, in};
    Status status = execute(root, argv, io);
    return {status.has_value(), status ? "" : status.error().message, out.text(), err.text()};
  }

  static std::string join(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : ",") + w;
    return s;
  }
};

}  // namespace vx::cli
