// "Load file", the port buttons, "Help" and "Close", and "Program" when there
// is nothing to program.
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "images/LoadHexFile.h"
#include "images/LoadMessages.h"
#include "tests/support/SRecords.h"
#include "ui/tests/WindowFixture.h"

namespace qvr::test {
namespace {

using WindowHandlers = WindowTest;

// Program shows this when no file is loaded, including after a failed load replaced a good one.
const Message NoFileLoaded{"No file loaded", "File error", MessageIcon::Error};

TEST_F(WindowHandlers, ProgramWithoutAFileSaysSoAndNothingElse) {
  // No Load first, so nothing is loaded.
  Program();
  EXPECT_EQ(dialogs.messages, std::vector<Message>{NoFileLoaded});
  // A progress bar still at 0 shows no programming began.
  EXPECT_EQ(form->ProgressBar1->value(), 0);
}

TEST_F(WindowHandlers, GoodLoadIsSilentAndFillsTheProgramImage) {
  Load(DemoProgram());
  EXPECT_TRUE(form->LoadedImages().FileLoaded);
  EXPECT_TRUE(dialogs.messages.empty());
  Image expected;
  // The expected image comes from loading the same file directly, so the window must add nothing
  // of its own.
  LoadHexFile(DemoProgram(), expected, 0);
  EXPECT_EQ(*form->LoadedImages().ProgramImage, expected);
}

struct BadFile {
  const char* name;
  std::string content;  // empty: the file is not there
  const char* text;
};

TEST_F(WindowHandlers, EachLoadFailureHasItsMessage) {
  const BadFile files[] = {
      {"missing.a20", "", "File does not exist"},
      {"high.a20", SRecord(1, 0x8000, {0x01}) + S9(), "Address out of range"},
      {"bad-sum.a20", "S1040000010A\r\n" + S9(), "Checksum error"},
  };
  for (const BadFile& file : files) {
    SCOPED_TRACE(file.name);
    // Only files with content are written; missing.a20 never exists.
    if (!file.content.empty()) dir.Write(file.name, file.content);
    // Cleared on each pass so only this file's message is checked.
    dialogs.messages.clear();
    Load((dir.Path() / file.name).string());
    EXPECT_FALSE(form->LoadedImages().FileLoaded);
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{{file.text, "File error", MessageIcon::Error}}));
    // The same message must also follow from the LoadStatus the window kept, so text and status
    // agree.
    EXPECT_EQ(dialogs.messages, std::vector<Message>{LoadFailedMessage(form->LoadedImages().LoadStatus)});
  }
}

// A file named on the command line is loaded without the dialog.
TEST_F(WindowHandlers, LoadFileLoadsSilentlyWithoutTheDialog) {
  // LoadFile bypasses Button1 and the file dialog.
  form->LoadFile(DemoProgram());
  EXPECT_TRUE(form->LoadedImages().FileLoaded);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.fileDialogRuns, 0);
  Image expected;
  LoadHexFile(DemoProgram(), expected, 0);
  EXPECT_EQ(*form->LoadedImages().ProgramImage, expected);
}

TEST_F(WindowHandlers, LoadFileOfABadFileShowsItsLoadMessageAndLeavesNothingToProgram) {
  // A good load first, so each failed load below must clear it.
  form->LoadFile(DemoProgram());
  dir.Write("bad-sum.a20", "S1040000010A\r\n" + S9());
  const std::pair<std::string, const char*> files[] = {
      {(dir.Path() / "missing.a20").string(), "File does not exist"},
      {(dir.Path() / "bad-sum.a20").string(), "Checksum error"},
  };
  for (const auto& [file, text] : files) {
    SCOPED_TRACE(file);
    dialogs.messages.clear();
    form->LoadFile(file);
    EXPECT_FALSE(form->LoadedImages().FileLoaded);
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{{text, "File error", MessageIcon::Error}}));
  }
  // Neither load opened the file dialog.
  EXPECT_EQ(dialogs.fileDialogRuns, 0);
}

TEST_F(WindowHandlers, CancelAfterAGoodLoadKeepsTheFileAndItsImage) {
  Load(DemoProgram());
  const Image loaded = *form->LoadedImages().ProgramImage;
  // The second dialog run is answered with Cancel.
  dialogs.fileAnswers.push_back(std::nullopt);
  form->Button1->click();
  // Two runs: the first Load and this cancelled one.
  EXPECT_EQ(dialogs.fileDialogRuns, 2);
  EXPECT_TRUE(form->LoadedImages().FileLoaded);
  EXPECT_EQ(*form->LoadedImages().ProgramImage, loaded);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowHandlers, FailedLoadAfterAGoodOneLeavesNothingToProgram) {
  Load(DemoProgram());
  // missing.a20 is never written, so this load fails.
  Load((dir.Path() / "missing.a20").string());
  // Drops the load failure's message so only Program's is compared.
  dialogs.messages.clear();
  Program();
  EXPECT_EQ(dialogs.messages, std::vector<Message>{NoFileLoaded});
}

TEST_F(WindowHandlers, EachRadioButtonNamesItsPort) {
  // Clicked in a mixed order, so each port must follow its own button and not the previous choice.
  const std::pair<QRadioButton*, const char*> radios[] = {
      {form->COM_4, "COM4"}, {form->COM_2, "COM2"}, {form->COM_3, "COM3"}, {form->COM_1, "COM1"}};
  for (const auto& [radio, port] : radios) {
    radio->click();
    EXPECT_TRUE(radio->isChecked());
    EXPECT_EQ(form->ComPort1().Port(), port);
  }
}

TEST_F(WindowHandlers, HelpShowsItsPlainTextAndChangesNothing) {
  Load(DemoProgram());
  form->COM_3->click();
  // Help is Button4; its text goes through ShowPlainMessage, not ShowMessage.
  form->Button4->click();
  EXPECT_EQ(dialogs.plainMessages,
            (std::vector<PlainMessage>{{"No help text available yet", "QVR Download"}}));
  EXPECT_TRUE(dialogs.messages.empty());
  // The loaded file and the chosen port are unchanged.
  EXPECT_TRUE(form->LoadedImages().FileLoaded);
  EXPECT_EQ(form->ComPort1().Port(), "COM3");
  EXPECT_TRUE(form->isVisible());
}

TEST_F(WindowHandlers, CloseEndsTheWindowAndReleasesTheImages) {
  // Button3 closes the window; both images are then released.
  form->Button3->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->LoadedImages().KernelImage);
  EXPECT_FALSE(form->LoadedImages().ProgramImage);
}

}  // namespace
}  // namespace qvr::test
