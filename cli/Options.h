#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qvr::cli {

enum class Command { Help, Version, Check };

struct Options {
  Command command = Command::Help;
  std::string file;
};

// Parses the arguments after the program name; nullopt with `error` set when
// they make no sense.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char UsageText[];

}  // namespace qvr::cli
