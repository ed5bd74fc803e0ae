// Fixture keys made with ssh-keygen, and running OpenSSH's own tools on what the agent makes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/files.h"

namespace lockwren::testing {

inline std::filesystem::path agent_key_path(const std::string& name) {
  return std::filesystem::path(LOCKWREN_AGENT_KEYS) / name;
}

inline std::string agent_key(const std::string& name) { return read_file(agent_key_path(name)); }

struct ToolRun {
  int status;
  std::string output;
};

// Runs a shell command line, its standard error joined to the output.
inline ToolRun run_tool(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::string output;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace lockwren::testing
