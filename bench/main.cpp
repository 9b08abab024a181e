// qvr-bench: the download's speed figures against simulated devices. See --help.
#include <QCoreApplication>

#include "BenchImages.h"
#include "BenchOptions.h"
#include "InstantDownload.h"
#include "NetworkBench.h"
#include "PacedDownloads.h"
#include "ProgramRecords.h"
#include "ReplyWait.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const qvr::bench::BenchOptions options = qvr::bench::ParseBenchOptions(application);
  qvr::bench::ReportInstantDownload();
  qvr::bench::ReportReplyWait();
  qvr::bench::ReportPacedDownloads(options.pacedRecords);
  qvr::bench::ReportNetworkDownloads(qvr::bench::RandomImages(qvr::ImageSize / qvr::BlockSize));
  return 0;
}
