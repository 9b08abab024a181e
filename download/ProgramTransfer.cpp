#include "Downloader.h"
#include "HexFormat.h"
#include "ProgramRecords.h"
#include "WireProtocol.h"

namespace qvr {

namespace {

constexpr std::uint8_t RecordMark = ':';
constexpr std::uint8_t DataRecordType = 0x00;
constexpr std::uint8_t CarriageReturn = 0x0D;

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

}  // namespace

void Downloader::SendDataRecord(std::size_t offset) {
  ++run_.recordsSent;
  run_.recordOffset = offset;
  // Only the answer to this record may count as its acknowledgement, not a
  // byte the device or a noisy line sent unasked before it.
  ComPort1.DiscardInput();
  Tx(RecordMark);
  RecordWriter record(*this);
  record.SendHexByte(static_cast<std::uint8_t>(BlockSize));
  record.SendHexWord(static_cast<std::uint16_t>(offset));
  record.SendHexByte(DataRecordType);
  for (std::size_t i = offset; i < offset + BlockSize; ++i) record.SendHexByte((*images_.ProgramImage)[i]);
  record.SendChecksum();
  Tx(CarriageReturn);
}

void Downloader::TransferProgram() {
  feedback_.SetProgressMax(static_cast<int>(ImageSize));
  EnterPhase(Phase::Records, static_cast<int>(CountDataRecords(*images_.ProgramImage)));
  bool failed = false;
  bool unanswered = false;
  for (std::size_t offset = 0; offset < ImageSize && !failed; offset += BlockSize) {
    if (!IsBlankBlock(*images_.ProgramImage, offset)) {
      SendDataRecord(offset);
      const std::uint8_t reply = Rx(RecordReplyMs);
      unanswered = RxError != RxResult::Received;
      failed = unanswered || reply != RecordAccepted;
      if (!failed) feedback_.StepDone(++run_.recordsAcknowledged);
    }
    feedback_.SetProgressPosition(static_cast<int>(offset + BlockSize));
  }
  // The end record goes out in every case, so the device leaves its receive loop.
  if (!failed) EnterPhase(Phase::EndRecord);
  for (std::size_t i = 0; i < EndRecordLength; ++i) Tx(static_cast<std::uint8_t>(EndRecord[i]));
  TransferStatus = !failed      ? TransferResult::Ok
                   : unanswered ? TransferResult::NoResponse
                                : TransferResult::ProgrammingError;
  feedback_.SetProgressPosition(0);
}

}  // namespace qvr
