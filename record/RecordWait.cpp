/*
 * Keeps a connection's RecordWait as two dynamic properties on its driver, so any code holding the
 * QSqlDatabase can read it back with WaitOf. The stop flag is carried as its pointer value cast to
 * quintptr.
 */
#include "record/RecordWait.h"

#include <QSqlDriver>
#include <QVariant>

namespace qvr::record {

namespace {
constexpr char BoundProperty[] = "qvr-wait-ms";
constexpr char StopProperty[] = "qvr-stop";
}  // namespace

void SetWait(const QSqlDatabase& database, const RecordWait& wait) {
  QSqlDriver* driver = database.driver();
  driver->setProperty(BoundProperty, wait.boundMs);
  driver->setProperty(StopProperty, QVariant::fromValue(reinterpret_cast<quintptr>(wait.stop)));
}

RecordWait WaitOf(const QSqlDatabase& database) {
  const QSqlDriver* driver = database.driver();
  const QVariant bound = driver ? driver->property(BoundProperty) : QVariant();
  // A missing driver, or a connection never given SetWait, yields the default wait: LockWaitMs and
  // no stop flag.
  if (!bound.isValid()) return {};
  return {.boundMs = bound.toInt(),
          .stop = reinterpret_cast<InterruptFlag>(driver->property(StopProperty).value<quintptr>())};
}

}  // namespace qvr::record
