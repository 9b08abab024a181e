/*
 * Parses Motorola S-record text into a 32 KiB image. LoadHexFile opens only regular files, wraps
 * the file in a CharacterSource, and runs a Loader that reads records until an S9 record or the
 * first failure. RecordReader decodes hex digits, keeps the record's running byte sum and
 * remembers the first bad character. Data bytes land at their address minus the base, and a bitset
 * marks which were set, so that Summarize can report merged address ranges. The first failure
 * fixes the status and where the report points.
 */
#include "images/LoadHexFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstring>

#include "common/OpenFile.h"
#include "images/CharacterSource.h"
#include "images/HexFormat.h"

namespace qvr {

namespace {

constexpr std::uint8_t RecordStart = 'S';
// A record is sound when its count, address, data and checksum bytes add up to FF modulo 256.
constexpr std::uint8_t ChecksumTotal = 0xFF;
// The count covers two address bytes and one checksum byte; a count of 13 hex leaves 16 data
// bytes.
constexpr unsigned AddressAndChecksumBytes = 3;

// Only regular files: a FIFO or a device could block the load or never end.
FileDescriptor OpenRegularFile(const std::string& name, std::string& error) {
  FileDescriptor file(OpenFileForReading(name));
  if (!file.IsOpen()) {
    error = std::strerror(errno);
    return file;
  }
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) {
    error = std::strerror(errno);
    return {};
  }
  if (!S_ISREG(status.st_mode)) {
    // Directories get the system's EISDIR text; other non-regular files get a fixed text.
    error = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return {};
  }
  return file;
}

// The digit readers of one record; they share the record's running sum.
class RecordReader {
 public:
  explicit RecordReader(CharacterSource& source) : source_(source) {}

  void Restart() { badCharacter_.reset(); }
  void ClearSum() { RecordSum = 0; }

  std::uint8_t GetHexDigit() {
    const std::uint8_t c = source_.Next();
    if (const auto value = HexDigitValue(c)) return *value;
    // Only the first bad character is kept; a bad digit reads as 0, so parsing still reaches the
    // record's end.
    if (!badCharacter_) badCharacter_ = c;
    return 0;
  }

  std::uint8_t GetHexByte() {
    const std::uint8_t high = GetHexDigit();
    const std::uint8_t value = static_cast<std::uint8_t>(high << 4 | GetHexDigit());
    // The 8-bit cast keeps the sum modulo 256.
    RecordSum = static_cast<std::uint8_t>(RecordSum + value);
    return value;
  }

  std::uint16_t GetHexWord() {
    const std::uint8_t high = GetHexByte();
    return static_cast<std::uint16_t>(high << 8 | GetHexByte());
  }

  const std::optional<std::uint8_t>& BadCharacter() const { return badCharacter_; }

  std::uint8_t RecordSum = 0;

 private:
  CharacterSource& source_;
  std::optional<std::uint8_t> badCharacter_;
};

std::string DescribeBadCharacter(std::uint8_t c) {
  if (c == CharacterSource::EndOfData) return "record cut short by the end of the file";
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "' is not a hex digit";
  return "byte 0x" + HexText(c, 2) + " is not a hex digit";
}

class Loader {
 public:
  Loader(CharacterSource& source, Image& image, std::uint16_t base, LoadReport& report)
      : source_(source), reader_(source), image_(image), base_(base), report_(report) {}

  void Run() {
    // ReadRecord returns true on type 9, and a failure changes status_; either one ends the loop.
    while (status_ == LoadResult::Loaded && !ReadRecord()) {
    }
  }

  LoadResult Status() const { return status_; }

  void Summarize() const;

 private:
  // Returns true after the S9 record.
  bool ReadRecord();
  void ReadData(std::uint16_t address, unsigned count);
  void CheckSum(unsigned type, bool startedWithS);
  void Fail(LoadResult status, std::optional<std::uint16_t> address, std::string reason);

  CharacterSource& source_;
  RecordReader reader_;
  Image& image_;
  std::uint16_t base_;
  LoadReport& report_;
  std::bitset<ImageSize> stored_;
  LoadResult status_ = LoadResult::Loaded;
  unsigned record_ = 0;
  unsigned line_ = 0;
  std::uint16_t address_ = 0;
};

bool Loader::ReadRecord() {
  std::uint8_t c;
  do {
    c = source_.Next();
  } while (c != RecordStart && !source_.AtEnd());
  ++record_;
  line_ = source_.Line();
  reader_.Restart();
  const unsigned type = reader_.GetHexDigit();
  // The type digit lies outside the checksum, so the sum restarts here and counts from the count
  // byte on.
  reader_.ClearSum();
  unsigned count = reader_.GetHexByte();
  address_ = reader_.GetHexWord();
  // A head with a bad digit says nothing trustworthy about the body.
  const bool soundHead = !reader_.BadCharacter();
  if (soundHead && type == 0) {
    // S0 body bytes are read only to feed the sum; types other than 0 and 1 read no body.
    for (; count > AddressAndChecksumBytes; --count) reader_.GetHexByte();
  } else if (soundHead && type == 1) {
    ReadData(address_, count);
  }
  // After an address failure the checksum is not checked, so the report keeps the first failure.
  if (status_ == LoadResult::Loaded) CheckSum(type, c == RecordStart);
  return type == 9;
}

void Loader::ReadData(std::uint16_t address, unsigned count) {
  for (; count > AddressAndChecksumBytes; --count, ++address) {
    // The subtraction wraps in 16 bits, so the window runs past FFFF. With base F780, address F800
    // gives index 0080, address 0000 gives 0880, and address 8000 gives 8880, which fails the
    // check.
    const auto index = static_cast<std::uint16_t>(address - base_);
    if (index >= ImageSize) {
      Fail(LoadResult::AddressOutOfRange, address,
           "address " + HexText(address, 4) + " lies outside the image window " + HexText(base_, 4) + "-" +
               HexText(static_cast<std::uint16_t>(base_ + ImageSize - 1), 4));
      return;
    }
    const std::uint8_t value = reader_.GetHexByte();
    // A bad digit stops storing, so no invented byte enters the image; CheckSum then reports the
    // character.
    if (reader_.BadCharacter()) return;
    image_[index] = value;
    stored_.set(index);
  }
}

void Loader::CheckSum(unsigned type, bool startedWithS) {
  const std::uint8_t sumBefore = reader_.RecordSum;
  // sumBefore excludes the checksum byte, so the needed byte is FF minus it; a sum of 10 needs EF.
  const std::uint8_t checksum = reader_.GetHexByte();
  // The order decides the reason given: a missing S9, then a bad character, then a wrong sum.
  if (!startedWithS) {
    Fail(LoadResult::ChecksumError, std::nullopt, "the file ends without an S9 record");
  } else if (const auto& bad = reader_.BadCharacter()) {
    Fail(LoadResult::ChecksumError, address_, DescribeBadCharacter(*bad));
  } else if (reader_.RecordSum != ChecksumTotal) {
    // A type outside S0, S1, S5 and S9 whose sum fails is reported as unsupported rather than by
    // checksum values.
    const bool supported = type == 0 || type == 1 || type == 5 || type == 9;
    Fail(LoadResult::ChecksumError, address_,
         supported ? "checksum is " + HexText(checksum, 2) + ", the record needs " +
                         HexText(static_cast<std::uint8_t>(ChecksumTotal - sumBefore), 2)
                   : "S" + std::to_string(type) + " records are not supported");
  }
}

void Loader::Fail(LoadResult status, std::optional<std::uint16_t> address, std::string reason) {
  status_ = status;
  report_.record = record_;
  report_.line = line_;
  report_.address = address;
  report_.reason = std::move(reason);
}

void Loader::Summarize() const {
  report_.dataBytes = stored_.count();
  for (std::size_t index = 0; index < ImageSize; ++index) {
    if (!stored_[index]) continue;
    const auto address = static_cast<std::uint16_t>(index + base_);
    auto& ranges = report_.ranges;
    // Indices run in ascending order, but with base F780 index 087F maps to FFFF and 0880 to 0000.
    // The int promotion makes FFFF plus 1 differ from 0, which starts a new range, and the sort
    // then puts the ranges in address order.
    if (!ranges.empty() && ranges.back().last + 1 == address) {
      ranges.back().last = address;
    } else {
      ranges.push_back({address, address});
    }
  }
  std::sort(report_.ranges.begin(), report_.ranges.end(),
            [](const AddressRange& a, const AddressRange& b) { return a.first < b.first; });
}

}  // namespace

LoadResult LoadHexFile(const std::string& fileName, Image& image, std::uint16_t base, LoadReport* report) {
  // The fill comes before the open, so even a failed open leaves the image all FF.
  image.fill(0xFF);
  LoadReport unused;
  // A local report takes the writes when the caller passes none, so Loader always has somewhere to
  // write.
  LoadReport& out = report ? *report : unused;
  out = {};

  std::string openError;
  FileDescriptor file = OpenRegularFile(fileName, openError);
  if (!file.IsOpen()) {
    out.reason = openError;
    return LoadResult::CannotOpen;
  }
  CharacterSource source(std::move(file));
  Loader loader(source, image, base, out);
  loader.Run();
  if (report) loader.Summarize();
  return loader.Status();
}

}  // namespace qvr
