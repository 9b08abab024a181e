#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "download/Downloader.h"
#include "ui/Dialogs.h"
#include "ui/WindowFeedback.h"

class QFileDialog;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace qvr {

inline constexpr char ApplicationTitle[] = "QVR Download";

// The tool's window: load a program file, pick the port, program the device.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // The window with the real dialogs.
  TForm1();
  // The window with dialogs answered by `dialogs`, which must outlive it.
  explicit TForm1(Dialogs& dialogs);

  void Button1Click();
  // Loads `fileName` into the program image as "Load file" does once its
  // dialog has named a file: silent when it loads, its message when not.
  void LoadFile(const std::string& fileName);
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void COM_1Click();
  void COM_2Click();
  void COM_3Click();
  void COM_4Click();

  // The images and load state behind "Load file" and "Program".
  const Images& LoadedImages() const { return images_; }

  // The controls, as laid out on the window. As children of the window they
  // are owned by it.
  QPushButton* const Button1;        // "Load file"
  QPushButton* const Button4;        // "Help"
  QPushButton* const Button2;        // "Program"
  QPushButton* const Button3;        // "Close"
  QProgressBar* const ProgressBar1;  // 0 to 32768, no text
  QGroupBox* const Comport;          // no caption; holds the port choice
  QRadioButton* const COM_1;         // "COM_1", chosen at start
  QRadioButton* const COM_2;         // "COM_2"
  QRadioButton* const COM_3;         // "COM_3"
  QRadioButton* const COM_4;         // "COM_4"
  QFileDialog* const OpenDialog1;    // "Motorola hex-files (*.a20)"
  ComPort ComPort1{WireLine};        // the serial port "Program" opens; COM_1 to COM_4 name it

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Real dialogs unless `dialogs` is given.
  explicit TForm1(Dialogs* dialogs);

  void SetUpWindow();
  void PlaceControls();
  void SetUpTabOrder();
  void SetUpOpenDialog();
  void ConnectHandlers();

  std::unique_ptr<Dialogs> ownDialogs_;
  Dialogs& dialogs_;
  WindowFeedback feedback_;
  Images images_;
  Downloader downloader_;
};

}  // namespace qvr
