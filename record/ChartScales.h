#pragma once

#include <QString>
#include <vector>

#include "record/Report.h"

// The scales of the report's chart: where each hour goes along the time
// axis, and the range of the yield's axis.
namespace qvr::record {

// Places along the time axis, one a bar. Hours without boards are empty
// places; more than MaxEmptyPlaces of them in a row are a break in the axis
// instead, BreakPlaces wide.
inline constexpr qint64 MaxEmptyPlaces = 3;
inline constexpr int BreakPlaces = 2;

struct TimeAxis {
  struct Break {
    int place = 0;     // the first place of the break
    qint64 hours = 0;  // without boards
  };
  std::vector<int> places;  // one for each hour of the report, in order
  std::vector<Break> breaks;
  int size = 0;  // places in all
};

TimeAxis PlaceHours(const std::vector<HourCount>& hours);

// The yield's axis in percent, from `low` to `high` in ticks of `step`.
struct YieldScale {
  double low = 0;
  double high = 100;
  double step = 20;
};

// A range that holds every hour's yield with room around it, so that a move
// from 96 to 98 % shows; 0 to 100 % when no hour has one.
YieldScale FitYield(const std::vector<HourCount>& hours);

// "96 %", "96.5 %": a tick's label, with a decimal when the ticks are that fine.
QString YieldText(double percent, const YieldScale& scale);

}  // namespace qvr::record
