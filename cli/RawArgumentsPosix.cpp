/*
 * Recovers on POSIX the exact bytes of a command-line word from the text Qt's parser returned,
 * decoding each word with the local 8-bit codec to compare.
 */
#include "cli/RawArguments.h"

namespace qvr::cli {

namespace {

std::string AsText(const std::string& bytes) { return QString::fromLocal8Bit(bytes).toStdString(); }

}  // namespace

QStringList RawArguments::Text() const {
  QStringList text;
  for (const std::string& word : words_) text << QString::fromLocal8Bit(word);
  return text;
}

// First match wins: a whole word, else the part after the first '=' of a "--" word; e.g. the
// Latin-1 bytes of "--log=café.txt" match the text "café.txt".
std::string RawArguments::Bytes(const std::string& value) const {
  for (const std::string& word : words_) {
    if (AsText(word) == value) return word;
    const std::size_t equals = word.find('=');
    if (word.starts_with("--") && equals != std::string::npos && AsText(word.substr(equals + 1)) == value) {
      return word.substr(equals + 1);
    }
  }
  return value;
}

}  // namespace qvr::cli
