#pragma once

#include <QByteArray>
#include <optional>
#include <string>

namespace qvr {

// The program file the window loaded, with a digest of its bytes as they
// were then, to tell whether it changed on disk since: rebuilt, replaced,
// gone. The digest alone decides; a file rewritten with the same bytes has
// not changed.
class LoadedFile {
 public:
  // Before `fileName` is loaded: a change made while it loads then counts as one.
  void Remember(const std::string& fileName);
  void Forget();

  bool Known() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }
  bool ChangedOnDisk() const;

 private:
  std::string name_;
  std::optional<QByteArray> digest_;  // none when the file could not be read
};

}  // namespace qvr
