#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Image.h"

namespace qvr::cli {

enum class Command { Help, Version, Check, ListPorts, Program };

struct Options {
  Command command = Command::Program;
  std::string file;
  std::string port = "COM1";
  std::string kernel = KernelFileName;  // --kernel: by default from the current directory
  bool assumeReset = false;             // --yes: the device is already in bootstrap mode
  bool trace = false;
};

// Parses the arguments after the program name; nullopt with `error` set when
// they make no sense.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char UsageText[];

}  // namespace qvr::cli
