#include <QCoreApplication>

#include "cli/RawArguments.h"

namespace qvr::cli {

// Windows gives the command line as UTF-16, every name in it whole: Qt's copy
// of it is the text, and a file name's UTF-8 is the name itself, which
// common/OpenFile.h opens by its wide form.
QStringList RawArguments::Text() const { return QCoreApplication::arguments(); }

std::string RawArguments::Bytes(const std::string& value) const { return value; }

}  // namespace qvr::cli
