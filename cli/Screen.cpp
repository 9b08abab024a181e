/*
 * Serialises the output of several port threads onto standard output and standard error under one
 * mutex. Each written line first erases the live lines, then is written, and then the live lines
 * are redrawn, so on a terminal they stay at the bottom. drawn_ counts the lines on screen so that
 * the next erase climbs exactly that many.
 */
#include "cli/Screen.h"

#include <QJsonDocument>
#include <algorithm>

namespace qvr::cli {

namespace {
// ECMA-48: to the start of the line above, and erase to the end of the screen.
constexpr char LineUp[] = "\x1b[F";
constexpr char EraseDown[] = "\x1b[J";
}  // namespace

// Columns are held to at least 20 and slots to at least one, so the cut in Live keeps some text
// and slot 0 always exists.
Screen::Screen(std::ostream& out, std::ostream& err, OutputStyle style, bool quiet, int slotCount,
               int columns)
    : out_(out),
      err_(err),
      style_(style),
      quiet_(quiet),
      columns_(static_cast<std::size_t>(std::max(columns, 20))),
      live_(static_cast<std::size_t>(std::max(slotCount, 1))) {}

void Screen::Info(const std::string& line) {
  if (!quiet_ && style_ != OutputStyle::Json) Write(out_, line);
}

void Screen::Progress(const std::string& line) {
  if (!quiet_ && style_ == OutputStyle::Plain) Write(err_, line);
}

void Screen::Failure(const std::string& line) {
  if (style_ != OutputStyle::Json) Write(err_, line);
}

void Screen::Alert(const std::string& line) { Write(err_, line); }

void Screen::Prompt(const std::string& line) {
  if (style_ != OutputStyle::Json) Write(out_, line);
}

void Screen::Json(const QJsonObject& object) {
  if (style_ != OutputStyle::Json) return;
  Write(out_, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
}

void Screen::Write(std::ostream& stream, const std::string& line) {
  const std::lock_guard lock(mutex_);
  EraseLive();
  stream << line << std::endl;
  DrawLive();
}

void Screen::Live(int slot, const std::string& text) {
  if (style_ != OutputStyle::Terminal || quiet_) return;
  const std::lock_guard lock(mutex_);
  // A line longer than the terminal would wrap and break the redraw.
  std::string& live = live_.at(static_cast<std::size_t>(slot));
  // With 80 columns, at most 79 characters are shown; a line that has not changed is not redrawn.
  const std::string shown = text.substr(0, columns_ - 1);
  if (live == shown) return;
  EraseLive();
  live = shown;
  DrawLive();
}

void Screen::EndLive(int slot, bool keep) {
  const std::lock_guard lock(mutex_);
  // Outside the terminal style Live never fills a slot, so this returns early. The slot must be
  // below slotCount, or at throws.
  std::string& live = live_.at(static_cast<std::size_t>(slot));
  if (live.empty()) return;
  EraseLive();
  if (keep) err_ << live << '\n';
  live.clear();
  DrawLive();
}

void Screen::EraseLive() {
  if (drawn_ == 0) return;
  for (int i = 0; i < drawn_; ++i) err_ << LineUp;
  err_ << EraseDown;
  drawn_ = 0;
}

void Screen::DrawLive() {
  // Standard output is flushed first so that its lines land above the live lines on a shared
  // terminal.
  out_.flush();
  for (const std::string& line : live_) {
    if (line.empty()) continue;
    err_ << line << '\n';
    ++drawn_;
  }
  err_.flush();
}

}  // namespace qvr::cli
