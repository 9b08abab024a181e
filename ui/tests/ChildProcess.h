#pragma once

#include <QProcess>
#include <QStringList>
#include <optional>
#include <string>

namespace qvr::test {

// A program the test starts and owns: stopped (SIGTERM, then SIGKILL) when
// the object goes, unless it has ended by itself. Its errors go to the test's
// own output.
class ChildProcess {
 public:
  ChildProcess(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               const QString& folder = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line it prints, without its end; throws when none comes in time.
  std::string ReadLine(int timeoutMs);

  // Its exit status once it has ended by itself, or nothing after `timeoutMs`.
  std::optional<int> WaitForExit(int timeoutMs);

 private:
  QProcess process_;
};

// Runs `program` to its end; its standard output, or nothing when it failed
// or did not end within `timeoutMs`.
std::optional<std::string> RunTool(const QString& program, const QStringList& arguments,
                                   const QProcessEnvironment& environment, int timeoutMs);

}  // namespace qvr::test
