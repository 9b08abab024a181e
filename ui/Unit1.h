#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "download/Downloader.h"
#include "ui/Dialogs.h"
#include "ui/FeedbackBridge.h"
#include "ui/LoadedFile.h"
#include "ui/PhaseBar.h"
#include "ui/PortChoices.h"
#include "ui/WindowDownload.h"
#include "ui/WindowFeedback.h"

class QFileDialog;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace qvr {

inline constexpr char ApplicationTitle[] = "QVR Download";

// The tool's window: load a program file, pick the port, program the device.
// The download runs on a thread of its own (WindowDownload); meanwhile the
// window answers, shows the phase on its bar, and "Program" and "Load file"
// are disabled.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // The window with the real dialogs.
  TForm1();
  // The window with dialogs answered by `dialogs`, which must outlive it.
  explicit TForm1(Dialogs& dialogs);
  ~TForm1() override;

  void Button1Click();
  // Loads `fileName` into the program image as "Load file" does once its
  // dialog has named a file: silent when it loads, its message when not.
  // True when it loaded.
  bool LoadFile(const std::string& fileName);
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void COM_1Click();
  void COM_2Click();
  void COM_3Click();
  void COM_4Click();

  // The serial port "Program" opens; COM_1 to COM_4 name it. To be looked at
  // only while no download runs: it lives on the download's thread.
  ComPort& ComPort1() { return download_.Port(); }

  // The images and load state behind "Load file" and "Program".
  const Images& LoadedImages() const { return images_; }

  // The controls, as laid out on the window. As children of the window they
  // are owned by it.
  QPushButton* const Button1;      // "Load file"
  QPushButton* const Button4;      // "Help"
  QPushButton* const Button2;      // "Program"
  QPushButton* const Button3;      // "Close"
  PhaseBar* const ProgressBar1;    // 0 to 32768; the phase, or the loaded file
  QGroupBox* const Comport;        // no caption; holds the port choice
  QRadioButton* const COM_1;       // "COM_1", chosen at start
  QRadioButton* const COM_2;       // "COM_2"
  QRadioButton* const COM_3;       // "COM_3"
  QRadioButton* const COM_4;       // "COM_4"
  QFileDialog* const OpenDialog1;  // "Motorola hex-files (*.a20)"

 Q_SIGNALS:
  // A press of "Program" is over: its download ended, or none began.
  void ProgramEnded();
  // The bar says something else while a download runs.
  void BarTextChanged(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Real dialogs unless `dialogs` is given.
  explicit TForm1(Dialogs* dialogs);

  void SetUpWindow();
  void PlaceControls();
  void SetUpTabOrder();
  void SetUpOpenDialog();
  void SetUpPortButtons();
  void ConnectHandlers();
  void LoadKernel();

  bool ReloadIfChanged();
  void ShowBusy(bool busy);
  void ShowIdleBar();
  void DownloadEnded(ProgramResult result);
  bool StopDownload(bool closing);
  std::string DetailOf(const Message& message) const;

  QRadioButton* PortButton(int button) const;
  void SelectPort(int button);
  void PointPort(int button);

  std::unique_ptr<Dialogs> ownDialogs_;
  Dialogs& dialogs_;
  Images images_;
  LoadedFile loadedFile_;
  PortChoices portChoices_;
  std::string kernelDetail_;  // the line after "Can not load 'Velkor.a20'"
  std::string reloadNote_;    // said with the reset prompt of this press
  bool closeWhenEnded_ = false;
  WindowFeedback feedback_;
  FeedbackBridge bridge_;
  // Last: its thread ends before what it uses goes.
  WindowDownload download_;
};

}  // namespace qvr
