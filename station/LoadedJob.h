#pragma once

#include <memory>
#include <string>

#include "images/Images.h"
#include "job/Job.h"
#include "run/FileFacts.h"
#include "run/Outcome.h"

namespace qvr::station {

// A job read and its program and kernel loaded: what the window shows of it
// and what the slots share, unchanged while the station runs.
struct LoadedJob {
  std::string file;  // the job file
  Job job;
  Images images;
  LoadReport program;  // where the program file puts its data, for the serial number's place
  run::FileFacts facts;
};

// Reads the job file `fileName` and loads the files it names; nothing, with
// `error` saying what to change, when the job does not hold together or its
// program or kernel does not load.
std::unique_ptr<LoadedJob> LoadJob(const std::string& fileName, std::string& error);

}  // namespace qvr::station
