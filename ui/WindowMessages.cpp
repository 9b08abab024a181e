/*
 * Builds the window's message texts from port names, file names and load results. KernelDetail
 * joins the current folder with KernelFileName in the platform's own separators to say where the
 * kernel was looked for.
 */
#include "ui/WindowMessages.h"

#include <QDir>

#include "images/LoadDiagnostics.h"

namespace qvr {

Message InterruptedMessage(const std::string& port) {
  return {"Interrupted; " + port + " closed", "QVR Info", MessageIcon::Information};
}

std::string StopQuestion(const std::string& port, bool closing) {
  // Only the first sentence depends on `closing`; the warning that follows is the same either way.
  return std::string(closing ? "Stop programming and close the window?" : "Stop programming?") +
         "\nThe download ends at once and " + port +
         " is closed; reset QVR and program it again before it is used.";
}

std::string ReloadedNote(const std::string& fileName) {
  return fileName + " changed since it was loaded: loaded it again.";
}

// A kernel that is there but broken is told as any file is: where it went wrong.
std::string KernelDetail(const std::string& folder, LoadResult status, const LoadReport& report) {
  const std::string path =
      QDir::toNativeSeparators(QDir(QString::fromStdString(folder)).filePath(KernelFileName)).toStdString();
  // A kernel file that opened but failed later is described by LoadFailureWhere with the full
  // path. Only CannotOpen gets the "Looked for" text.
  if (status != LoadResult::CannotOpen) return LoadFailureWhere(path, report);
  // For folder "/tmp/x" this reads "Looked for /tmp/x/" + KernelFileName + ": " + the open
  // failure's reason, then where to put the file.
  return "Looked for " + path + ": " + report.reason + ". Put " + KernelFileName + " in " + folder +
         ", or start qvr-download from the folder that holds it.";
}

std::string PortTip(const std::string& port) {
  return "Opens " + port + "; right-click to point it at another port";
}

}  // namespace qvr
