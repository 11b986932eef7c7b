#pragma once
// Runs the built qfbtool with arguments and collects its exit code, its
// standard output and its standard error.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace qfb::test {

struct TToolRun {
  int code = -1;
  std::string out, err;
};

// Arguments are single-quoted for the shell; none of ours holds a quote.
inline TToolRun RunQfbtool(const std::vector<std::string>& args) {
  TempDir dir;
  std::string cmd = QFBTOOL_PATH;
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " >" + dir.file("out") + " 2>" + dir.file("err");
  const int status = std::system(cmd.c_str());
  TToolRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(dir.file("out"));
  r.err = ReadAll(dir.file("err"));
  return r;
}

}  // namespace qfb::test
