// qvr-bench: the download's speed figures against simulated devices. See --help.
#include <QCoreApplication>

#include "bench/BenchOptions.h"
#include "bench/InstantDownload.h"
#include "bench/JobCheckBench.h"
#include "bench/NetworkBench.h"
#include "bench/PacedDownloads.h"
#include "bench/RecordBench.h"
#include "bench/ReplyWait.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  // Parsing may exit here, on --help or a bad option, before any report runs.
  const qvr::bench::BenchOptions options = qvr::bench::ParseBenchOptions(application);
  // --record-only skips the four download reports. The job check and the record reports run either
  // way.
  if (!options.recordOnly) {
    qvr::bench::ReportInstantDownload();
    qvr::bench::ReportReplyWait();
    qvr::bench::ReportPacedDownloads(options.pacedRecords);
    // The network runs use the same record count as the paced runs.
    qvr::bench::ReportNetworkDownloads(options.pacedRecords);
  }
  qvr::bench::ReportJobCheck();
  qvr::bench::ReportRecord();
  return 0;
}
