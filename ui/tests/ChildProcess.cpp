/*
 * Starts and stops child programs for the tests through QProcess. ChildProcess keeps a started
 * program to read its output line by line and ends it when destroyed. RunTool runs one program to
 * its end and returns what it printed. Both pass the child's standard error straight to the test's
 * own.
 */
#include "ChildProcess.h"

#include <stdexcept>

namespace qvr::test {

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment, const QString& folder) {
  // Only standard output stays readable, for ReadLine and readAllStandardOutput; standard error is
  // not captured.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setProcessEnvironment(environment);
  process_.setWorkingDirectory(folder);
  process_.start(program, arguments);
  // Throwing here means no object exists for a program that never started, so the destructor does
  // not run for it.
  if (!process_.waitForStarted()) {
    throw std::runtime_error("cannot start " + program.toStdString() + ": " +
                             process_.errorString().toStdString());
  }
}

ChildProcess::~ChildProcess() {
  // A program that has already ended by itself is left as it is.
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  // terminate asks it to stop; after 5 s without an end, kill forces it, then waits up to 5 s
  // more.
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

std::string ChildProcess::ReadLine(int timeoutMs) {
  // The loop is needed because data may arrive without a whole line. Each wait gets the full
  // timeoutMs, so the total time can be longer.
  while (!process_.canReadLine()) {
    if (!process_.waitForReadyRead(timeoutMs)) {
      throw std::runtime_error(process_.program().toStdString() + " printed no line in time");
    }
  }
  // trimmed drops the line end and any surrounding whitespace.
  return process_.readLine().trimmed().toStdString();
}

std::optional<int> ChildProcess::WaitForExit(int timeoutMs) {
  // A timeout and a crash both give nothing, so only a normal end yields an exit code.
  if (!process_.waitForFinished(timeoutMs) || process_.exitStatus() != QProcess::NormalExit)
    return std::nullopt;
  return process_.exitCode();
}

std::optional<std::string> RunTool(const QString& program, const QStringList& arguments,
                                   const QProcessEnvironment& environment, int timeoutMs) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  tool.setProcessEnvironment(environment);
  tool.start(program, arguments);
  // On timeout the program is killed and waited for before returning nothing.
  if (!tool.waitForFinished(timeoutMs)) {
    tool.kill();
    tool.waitForFinished();
    return std::nullopt;
  }
  // A nonzero exit also gives nothing, so output comes back only from a successful run.
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return std::nullopt;
  return tool.readAllStandardOutput().toStdString();
}

}  // namespace qvr::test
