/*
 * Runs a private Xvfb display for the object's lifetime and drives windows on it by running
 * xdotool and import with an environment that points at that display. The constructor reads the
 * display number from the server's first output line and builds environment_, which every later
 * tool call uses. Window queries go through ShownWindows, which turns xdotool search output into
 * window ids, and the waiting calls repeat it through Poll until a condition holds or the timeout
 * passes.
 */
#include "ui/tests/VirtualDesktop.h"

#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <thread>

namespace qvr::test {

namespace {

using namespace std::chrono_literals;

// The limit given to every RunTool call in this file.
constexpr auto ToolTimeout = 10s;
constexpr auto PollInterval = std::chrono::milliseconds(50);

// Calls `found` every PollInterval until it returns a value or time is up.
template <typename Found>
auto Poll(std::chrono::milliseconds timeout, Found found) -> decltype(found()) {
  // steady_clock keeps the deadline immune to wall-clock changes.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Checked before the deadline, so even a zero timeout makes one attempt; a bool or optional
    // result tests true here.
    if (auto result = found()) return result;
    // `{}` is false for a bool result and nullopt for an optional one.
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(PollInterval);
  }
}

}  // namespace

std::vector<std::string> MissingTools(const std::vector<std::string>& tools) {
  std::vector<std::string> missing;
  for (const std::string& tool : tools) {
    // findExecutable searches PATH and returns an empty string for a tool it cannot find.
    if (QStandardPaths::findExecutable(QString::fromStdString(tool)).isEmpty()) missing.push_back(tool);
  }
  return missing;
}

// Xvfb picks a free display itself and prints its number once it accepts
// clients. Without -noreset it starts afresh whenever its last client leaves,
// and refuses a window that connects meanwhile.
VirtualDesktop::VirtualDesktop()
    : server_({"Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
              {.forwardErrors = true}),
      environment_(OwnEnvironment()) {
  // -displayfd 1 makes Xvfb print its display number on stdout; a line "99" gives DISPLAY ":99",
  // and ReadLine waits up to 15 seconds for it.
  environment_["DISPLAY"] = ":" + server_.ReadLine(15s);
  // The xcb platform and no WAYLAND_DISPLAY make a Qt program started with this environment open
  // its window on the Xvfb screen.
  environment_["QT_QPA_PLATFORM"] = "xcb";
  environment_.erase("WAYLAND_DISPLAY");
}

std::optional<QString> VirtualDesktop::WaitForWindow(const QString& titlePattern,
                                                     std::chrono::milliseconds timeout,
                                                     const QString& except) const {
  return Poll(timeout, [&]() -> std::optional<QString> {
    for (const QString& window : ShownWindows(titlePattern)) {
      // `except` lets a caller wait for a second window with the same title, skipping one already
      // found.
      if (window != except) return window;
    }
    return std::nullopt;
  });
}

bool VirtualDesktop::WaitUntilGone(const QString& window, std::chrono::milliseconds timeout) const {
  return Poll(timeout, [&] {
    const std::vector<QString> shown = ShownWindows(".*");
    // Gone means absent from every visible window, whatever its title.
    return std::ranges::find(shown, window) == shown.end();
  });
}

std::string VirtualDesktop::Title(const QString& window) const {
  // A failed xdotool call gives an empty title; trimming drops the trailing newline.
  return QString::fromStdString(Xdotool({"getwindowname", window}).value_or("")).trimmed().toStdString();
}

void VirtualDesktop::Click(const QString& window, QPoint at) const {
  // With --window the position is relative to that window; then button 1 is clicked.
  Xdotool({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

void VirtualDesktop::Focus(const QString& window) const { Xdotool({"windowfocus", window}); }

// Keystrokes are sent 20 ms apart.
void VirtualDesktop::Type(const QString& text) const { Xdotool({"type", "--delay", "20", text}); }

void VirtualDesktop::Key(const QString& key) const { Xdotool({"key", key}); }

bool VirtualDesktop::Screenshot(const QString& window, const std::string& file) const {
  return RunTool({"import", "-window", window.toStdString(), file}, environment_, ToolTimeout).has_value();
}

std::vector<QString> VirtualDesktop::ShownWindows(const QString& titlePattern) const {
  std::vector<QString> windows;
  const auto found = Xdotool({"search", "--onlyvisible", "--name", titlePattern});
  // xdotool search prints one window id per line; a failed search or empty lines add nothing.
  for (const QString& line : QString::fromStdString(found.value_or("")).split('\n', Qt::SkipEmptyParts)) {
    windows.push_back(line.trimmed());
  }
  return windows;
}

std::optional<std::string> VirtualDesktop::Xdotool(const QStringList& arguments) const {
  std::vector<std::string> argv{"xdotool"};
  for (const QString& argument : arguments) argv.push_back(argument.toStdString());
  return RunTool(argv, environment_, ToolTimeout);
}

}  // namespace qvr::test
