#pragma once

#include <QJsonObject>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace qvr::cli {

enum class OutputStyle {
  Terminal,  // standard error is a terminal: live lines redrawn in place
  Plain,     // piped or logged: a few lines that stay
  Json,      // standard output carries JSON objects only
};

// The output of qvr-program, shared by the downloads of several ports on
// threads of their own. Lines are written whole under one lock; on a
// terminal the live lines, one per slot, stay below everything else.
class Screen {
 public:
  Screen(std::ostream& out, std::ostream& err, OutputStyle style, bool quiet, int slotCount, int columns);

  OutputStyle Style() const { return style_; }
  bool Quiet() const { return quiet_; }

  // A line on standard output; not with --quiet or --json.
  void Info(const std::string& line);
  // A line on standard error that tells how a download goes, where there are
  // no live lines; not with --quiet.
  void Progress(const std::string& line);
  // A line on standard error about a failure; not with --json.
  // A fault the user must see even when standard output carries JSON: on
  // standard error in every style.
  void Alert(const std::string& line);
  void Failure(const std::string& line);
  // A prompt on standard output that the user must answer; shown even with --quiet.
  void Prompt(const std::string& line);
  // One JSON object on a line of its own; only with --json.
  void Json(const QJsonObject& object);

  // Replaces the live line of `slot` (terminal only).
  void Live(int slot, const std::string& text);
  // Ends the live line of `slot`: it stays on screen as it is, or goes.
  void EndLive(int slot, bool keep);

 private:
  void Write(std::ostream& stream, const std::string& line);
  void EraseLive();
  void DrawLive();

  std::mutex mutex_;
  std::ostream& out_;
  std::ostream& err_;
  const OutputStyle style_;
  const bool quiet_;
  const std::size_t columns_;
  std::vector<std::string> live_;
  int drawn_ = 0;  // live lines now on the terminal
};

}  // namespace qvr::cli
