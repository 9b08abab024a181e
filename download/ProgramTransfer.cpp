#include "download/Downloader.h"
#include "download/ProgramRecords.h"
#include "images/HexFormat.h"

namespace qvr {

namespace {

// Sends the hex fields of one record and keeps its running sum.
class RecordWriter {
 public:
  explicit RecordWriter(Downloader& link) : link_(link) {}

  void SendHexByte(std::uint8_t byte) {
    RecordSum = static_cast<std::uint8_t>(RecordSum + byte);
    link_.Tx(static_cast<std::uint8_t>(HexDigitCharacter(byte >> 4)));
    link_.Tx(static_cast<std::uint8_t>(HexDigitCharacter(byte & 0xF)));
  }

  void SendHexWord(std::uint16_t word) {
    SendHexByte(static_cast<std::uint8_t>(word >> 8));
    SendHexByte(static_cast<std::uint8_t>(word & 0xFF));
  }

  void SendChecksum() { SendHexByte(static_cast<std::uint8_t>(0 - RecordSum)); }

  std::uint8_t RecordSum = 0;

 private:
  Downloader& link_;
};

std::string After(int record) {
  return record == 0 ? "after the erase result" : "after record " + std::to_string(record);
}

}  // namespace

// The device answers each record once, and only once the record's CR has
// reached it. So a byte that is waiting before a record starts, or before its
// CR goes out once the rest has left the line, is no answer to that record:
// it is a second answer to the record before, or a byte sent unasked. Either
// way the device is out of step with the download, and the run must not end
// in "Programming ok". Only the first such byte is read, to name it.
bool Downloader::FoundUnexpectedByte(const std::string& where) {
  if (!UnexpectedByte.empty()) return true;
  const auto byte = TakeWaitingByte();
  if (!byte) return false;
  run_.reply = *byte;
  UnexpectedByte = HexText(*byte, 2) + " " + where;
  return true;
}

// Sends data record `record` (1-based) unless the device is out of step
// already; true when it went out.
bool Downloader::SendDataRecord(std::size_t offset, int record) {
  if (FoundUnexpectedByte(After(record - 1))) return false;
  ++run_.recordsSent;
  run_.recordOffset = offset;
  Tx(RecordMark);
  RecordWriter writer(*this);
  writer.SendHexByte(static_cast<std::uint8_t>(BlockSize));
  writer.SendHexWord(static_cast<std::uint16_t>(offset));
  writer.SendHexByte(DataRecordType);
  for (std::size_t i = offset; i < offset + BlockSize; ++i) writer.SendHexByte((*images_.ProgramImage)[i]);
  writer.SendChecksum();
  ComPort1.Drain();
  // A byte found here came while the record was on its way. The record still
  // goes out whole and its answer is awaited, so that the end record does not
  // reach a device busy with it.
  FoundUnexpectedByte("while record " + std::to_string(record) + " was sent");
  Tx(CarriageReturn);
  return true;
}

// Sent in every case, so the device leaves its receive loop. While the run
// is still good, a byte waiting before the end record or before its CR is a
// second answer to the last data record.
void Downloader::SendEndRecord(int records, bool inStep) {
  const std::size_t carriageReturn = EndRecordLength - 2;
  if (inStep) FoundUnexpectedByte(After(records));
  for (std::size_t i = 0; i < carriageReturn; ++i) Tx(static_cast<std::uint8_t>(EndRecord[i]));
  if (inStep && UnexpectedByte.empty()) {
    ComPort1.Drain();
    FoundUnexpectedByte(After(records));
  }
  for (std::size_t i = carriageReturn; i < EndRecordLength; ++i) Tx(static_cast<std::uint8_t>(EndRecord[i]));
}

void Downloader::TransferProgram() {
  StartProgress(static_cast<int>(ImageSize));
  EnterPhase(Phase::Records, static_cast<int>(CountDataRecords(*images_.ProgramImage)));
  UnexpectedByte.clear();
  bool failed = false;
  bool unanswered = false;
  int records = 0;
  for (std::size_t offset = 0; offset < ImageSize && !failed; offset += BlockSize) {
    if (!IsBlankBlock(*images_.ProgramImage, offset)) {
      failed = !SendDataRecord(offset, ++records);
      if (!failed) {
        const std::uint8_t reply = Rx(RecordReplyMs);
        unanswered = RxError != RxResult::Received;
        failed = unanswered || reply != RecordAccepted || !UnexpectedByte.empty();
        if (!failed) ++run_.recordsAcknowledged;
      }
    }
    ShowProgress(static_cast<int>(offset + BlockSize), run_.recordsAcknowledged);
  }
  if (!failed) EnterPhase(Phase::EndRecord);
  SendEndRecord(records, !failed);
  TransferStatus = !UnexpectedByte.empty() ? TransferResult::ProgrammingError
                   : !failed               ? TransferResult::Ok
                   : unanswered            ? TransferResult::NoResponse
                                           : TransferResult::ProgrammingError;
  EndProgress();
}

}  // namespace qvr
