// The one grammar of port names, and the places that meet it: the command
// line, job files, the window's COM_1 to COM_4 and the resolver give the same
// answer for the same name.
#include <gtest/gtest.h>

#include <QStringList>

#include "cli/Options.h"
#include "job/JobFile.h"
#include "ports/PortName.h"
#include "tests/support/TempDir.h"

namespace qvr {
namespace {

// The list of accepted forms that ends each refusal for which no narrower message applies.
const std::string PortForms =
    "use a device path (/dev/ttyUSB0), COM1..COM256, tcp://HOST:PORT, rfc2217://HOST:PORT or usb:SERIAL (the "
    "serial number of a USB adapter, as qvr-program --list-ports shows it)";
// Appended to the quoted text of any COM name whose number falls outside 1 to 256.
const std::string ComRange = " is not a port: the PC's serial ports are COM1 to COM256";

struct NameCase {
  std::string text;
  // Empty in a case means the grammar refuses the text.
  std::string name;   // as the ports take it; empty when refused
  std::string error;  // when refused
};

// The input is printed in quotes, so a parameter whose text has a leading space, such as " COM1",
// shows that space.
void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

// COM names are case-insensitive and come out in upper case. A leading zero is refused, with the
// spelling to use (com007 becomes COM7). COM0, COM257 and a number too long for any integer type
// all get the range message. Surrounding spaces, bare names and relative paths are refused.
// Network forms need a host and a port from 1 to 65535, and usb: needs a non-empty serial number.
const NameCase NameCases[] = {
    {"COM1", "COM1", ""},
    {"com1", "COM1", ""},
    {"Com12", "COM12", ""},
    {"COM256", "COM256", ""},
    {"cOm256", "COM256", ""},
    {"COM01", "", "\"COM01\" is not a port: write COM1"},
    {"com007", "", "\"com007\" is not a port: write COM7"},
    {"COM0", "", "\"COM0\"" + ComRange},
    {"COM00", "", "\"COM00\"" + ComRange},
    {"COM257", "", "\"COM257\"" + ComRange},
    {"COM1000", "", "\"COM1000\"" + ComRange},
    {"COM99999999999999999999", "", "\"COM99999999999999999999\"" + ComRange},
    {"COM", "", "\"COM\" is not a port: " + PortForms},
    {"COMX", "", "\"COMX\" is not a port: " + PortForms},
    {"COM1A", "", "\"COM1A\" is not a port: " + PortForms},
    {" COM1", "", "\" COM1\" is not a port: " + PortForms},
    {"/dev/ttyUSB0", "/dev/ttyUSB0", ""},
    {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", ""},
    {"ttyUSB0", "", "\"ttyUSB0\" is not a port: " + PortForms},
    {"./ttyUSB0", "", "\"./ttyUSB0\" is not a port: " + PortForms},
    {"tcp://h:1", "tcp://h:1", ""},
    {"socket://bench-box:7003", "socket://bench-box:7003", ""},
    {"rfc2217://[::1]:7002", "rfc2217://[::1]:7002", ""},
    {"tcp://h", "", "tcp://h: malformed network port, expected tcp://HOST:PORT (an IPv6 host in brackets)"},
    {"rfc2217://h:0", "", "rfc2217://h:0: malformed network port, the port must be a number from 1 to 65535"},
    {"usb:X", "usb:X", ""},
    {"usb:", "", "usb: needs the serial number of the USB adapter, as qvr-program --list-ports shows it"},
    {"", "", "no port: " + PortForms},
};

class PortNameGrammar : public testing::TestWithParam<NameCase> {};

TEST_P(PortNameGrammar, GivesTheNameThePortsTakeOrSaysWhatToWrite) {
  const NameCase& c = GetParam();
  std::string error;
  // On refusal the name is empty (nullopt) and error holds the message. The error is only checked
  // in that case.
  const std::optional<std::string> name = ParsePortName(c.text, error);
  // value_or("") lets a single comparison cover both outcomes, since refused cases expect an empty
  // name.
  EXPECT_EQ(name.value_or(""), c.name);
  if (!name) {
    EXPECT_EQ(error, c.error);
  }
}

// A name the grammar refuses is never opened: opening it says the same.
TEST_P(PortNameGrammar, IsTheResolversToo) {
  const NameCase& c = GetParam();
  // ResolvePort returns an address instead of an optional, so a refusal shows up as the address's
  // fault.
  const PortAddress address = ResolvePort(c.text);
  if (c.name.empty()) {
    EXPECT_EQ(address.fault, c.error);
    return;
  }
  EXPECT_EQ(address.name, c.name);
  // An accepted name may still carry a fault, for example a device path that is absent, but never
  // the grammar's refusal text.
  EXPECT_EQ(address.fault.find("is not a port"), std::string::npos) << address.fault;
}

INSTANTIATE_TEST_SUITE_P(Names, PortNameGrammar, testing::ValuesIn(NameCases));

TEST(PortNames, TheWindowsComPortsAreNamesOfTheGrammar) {
  // The window's four COM ports, numbered 1 to 4, must each parse back to the plain "COMn" form.
  for (int number = 1; number <= 4; ++number) {
    std::string error;
    EXPECT_EQ(ParsePortName(ComPortName(number), error), "COM" + std::to_string(number)) << error;
  }
  std::string error;
  // The largest COM number the window offers must parse as the top of the range, COM256.
  EXPECT_EQ(ParsePortName(ComPortName(LargestComPort), error), "COM256");
}

// `-p NAME` and a job's slot with the port NAME.
class OneAnswer : public testing::TestWithParam<NameCase> {
 protected:
  // The option is given as -p, yet the expected error is prefixed with "--port ", the long name of
  // the same option.
  std::optional<cli::Options> CommandLine(std::string& error) const {
    return cli::ParseOptions(
        QStringList{"qvr-program", "-p", QString::fromStdString(GetParam().text), "demo-program.a20"}, error);
  }

  // The program and kernel files the job names are written first, so that only the slot's port can
  // make the job fail.
  std::optional<Job> JobWithSlot(std::string& error) {
    dir.Write("door.a20", "S9030000FC\r\n");
    dir.Write("Velkor.a20", "S9030000FC\r\n");
    // The text is spliced into the JSON unescaped. None of the cases contains a quote or a
    // backslash, which would break the file instead of testing the port.
    const auto file =
        dir.Write("door.qvrjob", R"({"name": "Door", "program": "door.a20", "kernel": "Velkor.a20",
                                                   "log": "receipts.jsonl", "slots": [{"name": "A1", "port": ")" +
                                     GetParam().text + R"("}]})");
    error.clear();
    const auto job = ReadJob(file.string(), error);
    // After the job's file name.
    if (const std::size_t slot = error.find("slot \"A1\": "); slot != std::string::npos) error.erase(0, slot);
    return job;
  }

  // Each test gets its own directory, so the job files of one parameter cannot leak into another.
  test::TempDir dir;
};

TEST_P(OneAnswer, FromTheCommandLineAndAJob) {
  const NameCase& c = GetParam();
  std::string optionError;
  const auto options = CommandLine(optionError);
  std::string jobError;
  const auto job = JobWithSlot(jobError);
  if (c.name.empty()) {
    EXPECT_FALSE(options);
    EXPECT_EQ(optionError, "--port " + c.error);
    EXPECT_FALSE(job);
    // The job reports the same refusal as the command line, under the slot's name instead of the
    // option's.
    EXPECT_EQ(jobError, "slot \"A1\": " + c.error);
    return;
  }
  ASSERT_TRUE(options) << optionError;
  EXPECT_EQ(options->ports, std::vector<std::string>{c.name});
  ASSERT_TRUE(job) << jobError;
  // The job keeps the port as written, for example "com1". Resolving it must give the same name
  // that -p produced.
  EXPECT_EQ(ResolvePort(job->slots.at(0).port).name, c.name);
}

INSTANTIATE_TEST_SUITE_P(Names, OneAnswer,
                         testing::Values(NameCase{"com1", "COM1", ""},
                                         NameCase{"COM01", "", "\"COM01\" is not a port: write COM1"},
                                         NameCase{"COM0", "", "\"COM0\"" + ComRange},
                                         NameCase{"COM257", "", "\"COM257\"" + ComRange},
                                         NameCase{"COM256", "COM256", ""},
                                         NameCase{"/dev/ttyUSB0", "/dev/ttyUSB0", ""},
                                         NameCase{"tcp://h:1", "tcp://h:1", ""},
                                         NameCase{"usb:X", "usb:X", ""},
                                         NameCase{"ttyUSB0", "", "\"ttyUSB0\" is not a port: " + PortForms}));

}  // namespace
}  // namespace qvr
