#pragma once
// The command line of qfb-demo-forum.
#include <string>
#include <vector>

#include "demo-forum/DemoForum.h"

namespace qfb::demo {

struct TDemoCommand {
  TDemoOptions Options;
  int Port = 0;  // 0: a free port
  std::string PortFile;
  bool TodayGiven = false;  // else the caller sets today's date
  bool Help = false;
};

// The arguments after the program name. False with a message on a bad one.
bool ParseDemoCommand(const std::vector<std::string>& args, TDemoCommand& out, std::string& error);

// "REGEX=MODE", split at the last '=' (a pattern may hold one).
bool ParseFaultRule(const std::string& ruleText, TFaultRule& rule, std::string& error);

std::string DemoUsage();

}  // namespace qfb::demo
