/*
 * Builds the messages that close a press of Program: one text, caption and icon per ProgramResult,
 * the reset prompt, a port failure's reason under the port caption, and the out-of-step text,
 * which extends the programming error message with the unexpected byte.
 */
#include "download/ProgramMessages.h"

#include "images/LoadMessages.h"

namespace qvr {

namespace {
constexpr char InfoCaption[] = "QVR Info";
constexpr char ErrorCaption[] = "QVR Error";
// The results of the program transfer have always carried this spelling.
constexpr char TransferErrorCaption[] = "QVR error";
// Shared by the open failure and by every PortError reason, so both kinds of port trouble read
// alike.
constexpr char PortCaption[] = "COM Error";
}  // namespace

Message ResetMessage() { return {"Reset QVR before proceding", InfoCaption, MessageIcon::Information}; }

Message ResultMessage(ProgramResult result) {
  switch (result) {
    case ProgramResult::Programmed:
      return {"Programming ok", InfoCaption, MessageIcon::Information};
    case ProgramResult::NoFileLoaded:
      return {"No file loaded", "File error", MessageIcon::Error};
    case ProgramResult::KernelNotLoaded:
      return KernelLoadFailedMessage();
    case ProgramResult::CannotOpenPort:
      return {"Cannot open COM port", PortCaption, MessageIcon::Error};
    case ProgramResult::NoResponse:
      return {"No response from QVR", ErrorCaption, MessageIcon::Error};
    case ProgramResult::IllegalResponse:
      return {"Illegal response from QVR", ErrorCaption, MessageIcon::Error};
    case ProgramResult::EraseError:
      return {"Erase error", ErrorCaption, MessageIcon::Error};
    case ProgramResult::ProgrammingError:
    // An out-of-step run shows the same text as a programming error; OutOfStepMessage adds the
    // byte and where it came.
    case ProgramResult::OutOfStep:
      return {"Programming error", TransferErrorCaption, MessageIcon::Error};
    case ProgramResult::NoAcknowledge:
      return {"No response from target", TransferErrorCaption, MessageIcon::Error};
    // These get an empty message: ProgramDevice shows PortErrorMessage with the error's text for a
    // port failure and nothing at all for an interruption.
    case ProgramResult::PortFailure:
    case ProgramResult::Interrupted:
      break;
  }
  return {"", "", MessageIcon::Error};
}

Message PortErrorMessage(const std::string& reason) { return {reason, PortCaption, MessageIcon::Error}; }

Message OutOfStepMessage(const std::string& unexpectedByte) {
  Message message = ResultMessage(ProgramResult::OutOfStep);
  // For example, a byte that came unasked after the third record is named with "after record 3" on
  // the second line.
  message.text +=
      "\nQVR sent the byte " + unexpectedByte +
      ", which answers nothing: it is out of step with the download. Reset it and program it again.";
  return message;
}

}  // namespace qvr
