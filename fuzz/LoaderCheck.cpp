/*
 * Loads fuzzer bytes as an S-record file into both windows and checks each load against
 * StorableBytes, a separate, permissive scan of the same text. LoadChecker judges the status
 * against the report and the presence of an S9, requires the report's ranges to ascend with gaps
 * and add up to its data byte count, traces every stored byte to some record, and expects 0xFF
 * wherever no range reaches. CompareWindows then requires both loads to agree unless one of them
 * left its window.
 */
#include "fuzz/LoaderCheck.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <optional>

#include "fuzz/ScratchFile.h"
#include "images/Image.h"
#include "images/LoadHexFile.h"

namespace qvr::fuzz {

namespace {

constexpr std::uint8_t EndOfData = 0x1A;

std::string Hex(unsigned value, int digits = 4) {
  char text[16];
  // digits sets the field width, so Hex(0xF78) gives "0F78" and Hex(0x5, 2) gives "05".
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::optional<unsigned> Digit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// Everything the file could have stored, found by a plain scan written apart
// from the loader: any "S1" with a readable count and address, in the part of
// the file before the first end-of-data byte, may store its data bytes.
class StorableBytes {
 public:
  explicit StorableBytes(std::span<const std::uint8_t> input)
      : text_(input.begin(), std::find(input.begin(), input.end(), EndOfData)) {
    for (std::size_t at = 0; at + 8 <= text_.size(); ++at) {
      if (text_[at] != 'S' || text_[at + 1] != '1') continue;
      const auto count = Byte(at + 2);
      const auto high = Byte(at + 4);
      const auto low = Byte(at + 6);
      // An S1 count covers the two address bytes and the checksum too, so it must exceed 3 to hold
      // data; "S1130100" gives 16 data bytes at 0100 starting at offset at + 8. Checksums are not
      // verified, so the scan accepts more than a loader may.
      if (count && high && low && *count > 3) {
        records_.push_back({at + 8, static_cast<std::uint16_t>(*high << 8 | *low), *count - 3u});
      }
    }
  }

  // True if some record of the file holds `value` for `address`.
  bool CouldStore(std::uint16_t address, std::uint8_t value) const {
    return std::any_of(records_.begin(), records_.end(), [&](const Record& record) {
      // The distance is taken modulo 0x10000, so a record of 4 bytes at FFFE also covers 0000 and
      // 0001: for address 0001, k is 3.
      const unsigned k = static_cast<std::uint16_t>(address - record.address);
      return k < record.count && Byte(record.data + 2 * k) == value;
    });
  }

  bool HasEndRecord() const {
    for (std::size_t at = 0; at + 1 < text_.size(); ++at) {
      // An S9 anywhere in the scanned text counts, even inside another line.
      if (text_[at] == 'S' && text_[at + 1] == '9') return true;
    }
    return false;
  }

  unsigned Lines() const { return 1 + static_cast<unsigned>(std::count(text_.begin(), text_.end(), '\n')); }

 private:
  struct Record {
    std::size_t data;  // offset of the first data digit
    std::uint16_t address;
    unsigned count;  // data bytes
  };

  std::optional<unsigned> Byte(std::size_t at) const {
    if (at + 1 >= text_.size()) return std::nullopt;
    const auto high = Digit(text_[at]);
    const auto low = Digit(text_[at + 1]);
    if (!high || !low) return std::nullopt;
    return *high << 4 | *low;
  }

  std::vector<std::uint8_t> text_;
  std::vector<Record> records_;
};

struct Load {
  std::uint16_t base;
  LoadResult status;
  Image image;
  LoadReport report;

  // The index wraps at 16 bits, so an address below base gives a large index that CheckStored
  // rejects.
  std::size_t Index(std::uint16_t address) const { return static_cast<std::uint16_t>(address - base); }
};

Load Run(const std::filesystem::path& file, std::uint16_t base) {
  Load load{base, LoadResult::Loaded, {}, {}};
  // A fill other than 0xFF shows whether the loader clears the whole image.
  load.image.fill(0x00);
  load.status = LoadHexFile(file.string(), load.image, base, &load.report);
  return load;
}

class LoadChecker {
 public:
  LoadChecker(const Load& load, const StorableBytes& file, std::vector<std::string>& faults)
      : load_(load), file_(file), faults_(faults) {}

  void Check() {
    CheckStatus();
    CheckRanges();
    CheckUntouchedBytes();
  }

 private:
  void Fault(const std::string& text) { faults_.push_back("base " + Hex(load_.base) + ": " + text); }

  void CheckStatus() {
    const LoadReport& report = load_.report;
    switch (load_.status) {
      case LoadResult::Loaded:
        if (!file_.HasEndRecord()) Fault("loaded a file without any S9");
        if (!report.reason.empty()) Fault("loaded, yet gives a reason: " + report.reason);
        return;
      case LoadResult::AddressOutOfRange:
      case LoadResult::ChecksumError:
        if (report.reason.empty()) Fault("failed without a reason");
        if (report.record == 0) Fault("failed without naming a record");
        // The line must lie in the file: from 1 up to its newline count plus one.
        if (report.line == 0 || report.line > file_.Lines()) {
          Fault("names line " + std::to_string(report.line) + " of a file of " +
                std::to_string(file_.Lines()));
        }
        return;
      case LoadResult::CannotOpen:
        // CannotOpen falls through to a fault, since the file was just written.
        break;
    }
    Fault("status " + std::to_string(static_cast<int>(load_.status)) + " for a regular file");
  }

  void CheckRanges() {
    std::size_t total = 0;
    std::optional<std::uint16_t> previousLast;
    for (const AddressRange& range : load_.report.ranges) {
      const std::string name = Hex(range.first) + "-" + Hex(range.last);
      if (range.first > range.last) Fault("range " + name + " runs backwards");
      // previousLast + 1 is computed as int, so it does not wrap at FFFF; ranges that touch, like
      // 0000-000F and 0010-001F, must already be one.
      if (previousLast && range.first <= *previousLast + 1)
        Fault("range " + name + " does not follow its neighbour");
      previousLast = range.last;
      // An unsigned counter lets a range ending at FFFF stop at 0x10000.
      for (unsigned address = range.first; address <= range.last; ++address) {
        CheckStored(static_cast<std::uint16_t>(address));
      }
      total += range.last - range.first + 1u;
    }
    if (total != load_.report.dataBytes) {
      Fault(std::to_string(load_.report.dataBytes) + " data bytes, ranges hold " + std::to_string(total));
    }
  }

  void CheckStored(std::uint16_t address) {
    const std::size_t index = load_.Index(address);
    // An index at or above ImageSize means the loader reported an address outside its window.
    if (index >= ImageSize) {
      Fault("stored address " + Hex(address) + " lies outside the window");
      return;
    }
    stored_.set(index);
    if (!file_.CouldStore(address, load_.image[index])) {
      Fault("byte " + Hex(load_.image[index], 2) + " at " + Hex(address) +
            " comes from no record of the file");
    }
  }

  void CheckUntouchedBytes() {
    for (std::size_t index = 0; index < ImageSize; ++index) {
      // Only the first stray byte is reported, to keep one such fault per load.
      if (!stored_[index] && load_.image[index] != 0xFF) {
        Fault("image index " + Hex(static_cast<unsigned>(index)) + " holds " + Hex(load_.image[index], 2) +
              " though no range covers it");
        return;
      }
    }
  }

  const Load& load_;
  const StorableBytes& file_;
  std::vector<std::string>& faults_;
  std::bitset<ImageSize> stored_;
};

// The window only matters once an address falls outside it: until then both
// loads must read the file alike.
void CompareWindows(const Load& program, const Load& kernel, std::vector<std::string>& faults) {
  // Out-of-range results depend on the window, so the loads are compared only when neither hit it.
  if (program.status == LoadResult::AddressOutOfRange || kernel.status == LoadResult::AddressOutOfRange)
    return;
  const LoadReport& a = program.report;
  const LoadReport& b = kernel.report;
  if (program.status != kernel.status || a.record != b.record || a.line != b.line || a.address != b.address ||
      a.reason != b.reason || a.ranges != b.ranges) {
    faults.push_back("the two windows disagree: \"" + a.reason + "\" at record " + std::to_string(a.record) +
                     " against \"" + b.reason + "\" at record " + std::to_string(b.record));
    return;
  }
  for (const AddressRange& range : a.ranges) {
    for (unsigned address = range.first; address <= range.last; ++address) {
      const auto at = static_cast<std::uint16_t>(address);
      // Each load is read through its own base, so both are compared at the same file address.
      if (program.image[program.Index(at)] != kernel.image[kernel.Index(at)]) {
        faults.push_back("the two windows store different bytes at " + Hex(at));
        return;
      }
    }
  }
}

}  // namespace

std::vector<std::string> CheckLoadHexFile(std::span<const std::uint8_t> input) {
  // One scratch file is shared by every input in the process.
  static const ScratchFile scratch;
  const auto& file = scratch.Write(input);
  const StorableBytes storable(input);
  std::vector<std::string> faults;
  const Load program = Run(file, 0);
  const Load kernel = Run(file, KernelBase);
  LoadChecker(program, storable, faults).Check();
  LoadChecker(kernel, storable, faults).Check();
  CompareWindows(program, kernel, faults);
  return faults;
}

}  // namespace qvr::fuzz
