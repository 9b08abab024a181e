// qvr-sim's command line: every option, and each way to get one wrong.
#include <gtest/gtest.h>

#include <functional>

#include "sim/Protocol.h"
#include "sim/SimOptions.h"

namespace qvr::sim {
namespace {

// One accepted command line, paired with a predicate that must hold for the options parsed from
// it.
struct GoodOptionsCase {
  std::vector<std::string> args;
  std::function<bool(const SimOptions&)> holds;
};

TEST(SimOptionsParsing, AcceptsEveryOption) {
  const GoodOptionsCase cases[] = {
      {{},
       [](const SimOptions& o) {
         // Empty arguments give the defaults. Among them, any record without a --record-reply
         // entry, such as record 7, is answered with ACK.
         return o.answerProbe == 1 && o.syncReply == 0xAA && o.eraseReply == 0xAA && !o.kernelStall &&
                o.idleResetMs == 15000 && o.RecordReply(7) == protocol::Ack && !o.once && !o.quiet &&
                !o.probeReplyDelayMs && !o.probeReplyOnNextByte && o.strayInRecord.empty() &&
                !o.doubleAckGapMs && !o.numberFiles;
       }},
      {{"--answer-probe", "0"}, [](const SimOptions& o) { return o.answerProbe == 0; }},
      {{"--probe-reply-delay", "1050"},
       [](const SimOptions& o) { return o.probeReplyDelayMs == 1050 && !o.probeReplyOnNextByte; }},
      {{"--probe-reply-delay=next"},
       [](const SimOptions& o) { return !o.probeReplyDelayMs && o.probeReplyOnNextByte; }},
      {{"--stray-byte-in-record", "2=06", "--stray-byte-in-record=5=0x15"},
       [](const SimOptions& o) {
         // Repeated options accumulate into the map, both spellings work, and the hex byte may be
         // written with or without 0x.
         return o.strayInRecord == std::map<int, std::uint8_t>{{2, 0x06}, {5, 0x15}};
       }},
      {{"--double-ack", "0"}, [](const SimOptions& o) { return o.doubleAckGapMs == 0; }},
      {{"--double-ack", "2"}, [](const SimOptions& o) { return o.doubleAckGapMs == 2; }},
      {{"--sync-reply=none"}, [](const SimOptions& o) { return !o.syncReply; }},
      {{"--sync-reply", "0x5a"}, [](const SimOptions& o) { return o.syncReply == 0x5A; }},
      {{"--kernel-stall", "100"}, [](const SimOptions& o) { return o.kernelStall == 100u; }},
      {{"--erase-reply", "15", "--erase-delay", "250"},
       [](const SimOptions& o) { return o.eraseReply == 0x15 && o.eraseDelayMs == 250; }},
      {{"--record-reply", "3=15", "--record-reply=5=none"},
       [](const SimOptions& o) {
         // In "--record-reply=5=none" the value "5=none" is read whole after the option name.
         // Record 4, which has no entry, keeps ACK.
         return o.RecordReply(3) == 0x15 && !o.RecordReply(5) && o.RecordReply(4) == protocol::Ack;
       }},
      {{"--hangup-after-record", "2", "--reply-delay", "5"},
       [](const SimOptions& o) { return o.hangupAfterRecord == 2 && o.replyDelayMs == 5; }},
      {{"--baud", "9600"}, [](const SimOptions& o) { return o.baud == 9600; }},
      {{"--kernel-out", "k", "--image-out", "i", "--wire-out", "w", "--link", "/tmp/l"},
       [](const SimOptions& o) {
         return o.kernelOut == "k" && o.imageOut == "i" && o.wireOut == "w" && o.linkPath == "/tmp/l";
       }},
      {{}, [](const SimOptions& o) { return o.boards == 1 && o.takeOutMs == 3000; }},
      {{"--boards", "3", "--take-out=1500"},
       [](const SimOptions& o) { return o.boards == 3 && o.takeOutMs == 1500; }},
      {{"--image-out", "i", "--number-files"}, [](const SimOptions& o) { return o.numberFiles; }},
      {{"--once", "--quiet", "--idle-reset", "500"},
       [](const SimOptions& o) { return o.once && o.quiet && o.idleResetMs == 500; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // A thrown OptionError is not caught here, so it fails the test. Every case in this table must
    // parse.
    EXPECT_TRUE(c.holds(ParseSimOptions(c.args).options));
  }
  // --help and --version only set flags on the returned CommandLine, and the caller does the
  // printing.
  EXPECT_TRUE(ParseSimOptions({"--help"}).showHelp);
  EXPECT_TRUE(ParseSimOptions({"--version"}).showVersion);
}

TEST(SimOptionsParsing, RejectsBadInputNamingTheOption) {
  // Each expected message must name the option that failed. Values such as "15" are read as hex,
  // so "100" fails as more than a byte. "--once=1" shows that a flag accepts no '=' value.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--answer-probe"}, "--answer-probe: missing value"},
      {{"--answer-probe", "x"}, "--answer-probe: 'x' is not a number"},
      {{"--answer-probe", "-1"}, "--answer-probe: -1 is outside"},
      {{"--kernel-stall", "1025"}, "--kernel-stall: 1025 is outside"},
      {{"--sync-reply", "100"}, "--sync-reply: '100' is not a hex byte or 'none'"},
      {{"--erase-reply", "zz"}, "--erase-reply: 'zz' is not a hex byte"},
      {{"--record-reply", "15"}, "--record-reply: '15' is not K=HEX or K=none"},
      {{"--record-reply", "0=15"}, "--record-reply: 0 is outside"},
      {{"--idle-reset", "0"}, "--idle-reset: 0 is outside"},
      {{"--baud", "0"}, "--baud: 0 is outside"},
      {{"--probe-reply-delay", "later"}, "--probe-reply-delay: 'later' is not a number"},
      {{"--stray-byte-in-record", "06"}, "--stray-byte-in-record: '06' is not K=HEX"},
      {{"--stray-byte-in-record", "1=none"}, "--stray-byte-in-record: 'none' is not a hex byte"},
      {{"--double-ack", "-1"}, "--double-ack: -1 is outside"},
      {{"--once=1"}, "unknown option '--once=1'"},
      {{"--boards", "0"}, "--boards: 0 is outside"},
      {{"--take-out", "0"}, "--take-out: 0 is outside"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    try {
      ParseSimOptions(args);
      // Reached only when parsing succeeded. Exceptions other than OptionError are not caught and
      // fail the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const OptionError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace qvr::sim
