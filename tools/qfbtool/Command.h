#pragma once
// Subcommands register themselves; main() dispatches on the first argument.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/Lines.h"

namespace qfbtool {

using Args = std::vector<std::string>;  // arguments after the subcommand name
// Returns the exit code. Throw UsageError for a usage error (exit 2).
using CommandFunc = std::function<int(const Args&)>;

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CommandRegistrar {
  CommandRegistrar(const char* name, const char* usage, CommandFunc run);
};

// Value of "--name VALUE" in args, or def when absent; throws UsageError when
// the option is last with no value.
std::string OptionValue(const Args& args, const std::string& name, const std::string& def);
bool HasFlag(const Args& args, const std::string& name);
// Arguments that are neither options nor option values. valued lists the
// options that take a value.
Args Positionals(const Args& args, const std::vector<std::string>& valued);

// Reads an input page; prints the error for the command and returns false
// when it cannot be read or is not a regular file (a folder, a device or a
// pipe: /dev/zero would be read for ever).
bool ReadInputLines(const std::string& command, const std::string& path, qfb::TLines& lines);
bool ReadInputLines(const std::string& command, const std::string& path,
                    std::vector<std::string>& lines);
// Windows-1252 text of the pages as UTF-8.
std::string Utf8(const std::string& s);

class JsonOut;
// Ends the command's output: 0, or 1 with a message when it could not all be
// written.
int FinishOutput(const std::string& command, JsonOut& out);

}  // namespace qfbtool

#define QFBTOOL_COMMAND(var, name, usage, func) \
  static ::qfbtool::CommandRegistrar var(name, usage, func)
