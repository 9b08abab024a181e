#include "station/VerdictLook.h"

namespace qvr::station {

VerdictLook LookOf(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return {"#d4f5dc", "#0b5d1e", QStyle::SP_DialogApplyButton};
    case Verdict::Fail:
      return {"#fbd5d2", "#8c1d18", QStyle::SP_MessageBoxCritical};
    case Verdict::Interrupted:
      break;
  }
  return {"#ffe9b8", "#6b4500", QStyle::SP_MessageBoxWarning};
}

VerdictLook WaitingForRecordLook() { return {"#dbe6f6", "#1b3a66", QStyle::SP_BrowserReload}; }

}  // namespace qvr::station
