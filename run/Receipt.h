#pragma once

#include <QJsonObject>
#include <optional>

#include "ports/PortInfo.h"
#include "run/FileFacts.h"
#include "run/Outcome.h"

namespace qvr::run {

// The receipt of one board, a line of the receipts log; the README lists its
// fields, and scripts rely on them.
QJsonObject ReceiptObject(const Outcome& outcome, const FileFacts& file,
                          const std::optional<PortDescription>& adapter);

}  // namespace qvr::run
