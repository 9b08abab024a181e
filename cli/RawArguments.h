#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace qvr::cli {

// The words of the command line as the system gave them. File names on
// Linux are bytes, not text: a name that is not valid UTF-8 (café.a20 saved
// in Latin-1) reaches Qt's parser only as text with replacement characters,
// and the file would not be found. Its bytes are taken back from here. On
// Windows the command line is text already, and names stay as they are.
class RawArguments {
 public:
  RawArguments(int argc, char** argv) : words_(argv, argv + argc) {}

  // The words as text, for the parser.
  QStringList Text() const;
  // The bytes of the word, or of the value of an "--option=value" word,
  // whose text is `value`; `value` itself when no word has it.
  std::string Bytes(const std::string& value) const;

 private:
  std::vector<std::string> words_;
};

}  // namespace qvr::cli
