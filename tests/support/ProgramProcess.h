/*
 * A gtest fixture and helpers for tests that run qvr-program and qvr-sim as subprocesses in one
 * temporary directory. SetUp copies the kernel and demo program there from QVR_EXAMPLES.
 * StartDevice launches the simulator with --image-out, so Received can later read what it got, and
 * PortOf takes its port from its output. StartProgram launches the programmer, and Expected loads
 * the demo program as the image the device should end with. The free functions check the programs'
 * JSON-lines output, text and files.
 */
#pragma once

// qvr-program and qvr-sim as processes in a directory of their own that
// holds the kernel and the demo program.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "images/LoadHexFile.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

namespace qvr::test {

using namespace std::chrono_literals;

inline constexpr char DemoProgram[] = "demo-program.a20";

class ProgramProcess : public testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path examples = QVR_EXAMPLES;
    // Both files sit beside the programs' working directory, where StartDevice and StartProgram
    // run.
    std::filesystem::copy_file(examples / KernelFileName, dir.Path() / KernelFileName);
    std::filesystem::copy_file(examples / DemoProgram, dir.Path() / DemoProgram);
  }

  // A simulated device that writes the image it received to `imageOut`.
  Subprocess StartDevice(std::vector<std::string> options,
                         const std::string& imageOut = "received.bin") const {
    return Subprocess(DeviceArgv(std::move(options), imageOut), {.directory = dir.Path()});
  }

  std::vector<std::string> DeviceArgv(std::vector<std::string> options, const std::string& imageOut) const {
    // The image path is made absolute inside the directory, and the caller's options follow it.
    std::vector<std::string> argv{QVR_SIM, "--image-out", (dir.Path() / imageOut).string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
  }

  // The pseudo-terminal the device is on; empty when it did not say.
  static std::string PortOf(Subprocess& device) {
    const std::string prefix = "device on ";
    // Waits up to 10 s for a newline in the output. The text after "device on " up to its line end
    // is the port, so "device on /dev/pts/3" gives /dev/pts/3.
    if (!device.WaitForOutput("\n", 10s)) return "";
    const std::string& out = device.Out();
    const auto at = out.find(prefix);
    return at == std::string::npos ? ""
                                   : out.substr(at + prefix.size(), out.find('\n', at) - at - prefix.size());
  }

  Subprocess StartProgram(const std::vector<std::string>& arguments,
                          std::optional<Environment> environment = {}) const {
    std::vector<std::string> argv{QVR_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Subprocess(argv, {.directory = dir.Path(), .environment = std::move(environment)});
  }

  std::vector<std::uint8_t> Received(const std::string& imageOut = "received.bin") const {
    // A missing image file reads as an empty vector.
    std::ifstream in(dir.Path() / imageOut, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::vector<std::uint8_t> Expected() const {
    Image image;
    // A failed load is a non-fatal expectation, so the test goes on and compares against whatever
    // the image holds.
    EXPECT_EQ(LoadHexFile((dir.Path() / DemoProgram).string(), image, 0), LoadResult::Loaded);
    return {image.begin(), image.end()};
  }

  TempDir dir;
};

// Every line of `text` as a JSON object; a line that is not one fails the test.
inline std::vector<QJsonObject> JsonLines(const std::string& text) {
  std::vector<QJsonObject> objects;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    QJsonParseError error;
    // An empty line also fails to parse, so it fails the test too.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_TRUE(error.error == QJsonParseError::NoError && document.isObject())
        << "not a JSON object: " << line;
    // The object is added even when the line fails, so each index matches its line.
    objects.push_back(document.object());
  }
  return objects;
}

inline std::string Text(const QJsonObject& object, const char* key) {
  // A missing or non-string key yields an empty string.
  return object.value(key).toString().toStdString();
}

inline std::string Sha256Of(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  // A file that cannot be opened reads as no bytes, so the hash of empty input comes back.
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
}

// Text without a newline is returned whole, since find gives npos.
inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace qvr::test
