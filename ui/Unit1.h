#pragma once

#include <QWidget>
#include <memory>

#include "Dialogs.h"
#include "Downloader.h"
#include "WindowFeedback.h"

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
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void COM_1Click();
  void COM_2Click();
  void COM_3Click();
  void COM_4Click();

  // The images and load state behind "Load file" and "Program".
  const Images& LoadedImages() const { return images_; }

  // The controls; as children of the window they are owned by it.
  QPushButton* const Button1;
  QPushButton* const Button4;
  QPushButton* const Button2;
  QPushButton* const Button3;
  QProgressBar* const ProgressBar1;
  QGroupBox* const Comport;
  QRadioButton* const COM_1;
  QRadioButton* const COM_2;
  QRadioButton* const COM_3;
  QRadioButton* const COM_4;
  QFileDialog* const OpenDialog1;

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

 public:
  // The port that "Program" opens; the radio buttons name it.
  ComPort& ComPort1;
};

}  // namespace qvr
