#include "record/ChartScales.h"

#include <algorithm>
#include <cmath>

namespace qvr::record {

namespace {

// Tick steps in percent, each a divisor of 100.
constexpr double Steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20};
constexpr int MostTicks = 5;
// The least range the axis spans, in percent, and the room above and below the data, as a share of it.
constexpr double LeastSpan = 2;
constexpr double Room = 0.15;

bool HasYield(const Count& count) { return count.ok + count.Failed() > 0; }

}  // namespace

TimeAxis PlaceHours(const std::vector<HourCount>& hours) {
  TimeAxis axis;
  for (std::size_t i = 0; i < hours.size(); ++i) {
    if (i > 0) {
      const qint64 empty = hours[i - 1].start.secsTo(hours[i].start) / 3600 - 1;
      if (empty > MaxEmptyPlaces) {
        axis.breaks.push_back({axis.size, empty});
        axis.size += BreakPlaces;
      } else {
        axis.size += static_cast<int>(empty);
      }
    }
    axis.places.push_back(axis.size++);
  }
  return axis;
}

YieldScale FitYield(const std::vector<HourCount>& hours) {
  double low = 100, high = 0;
  for (const HourCount& hour : hours) {
    if (!HasYield(hour.count)) continue;
    low = std::min(low, hour.count.Yield());
    high = std::max(high, hour.count.Yield());
  }
  if (low > high) return {};
  const double middle = (low + high) / 2;
  const double span = std::max(high - low, LeastSpan);
  low = std::max(0.0, std::min(low, middle - LeastSpan / 2) - Room * span);
  high = std::min(100.0, std::max(high, middle + LeastSpan / 2) + Room * span);
  const double step = *std::find_if(std::begin(Steps), std::end(Steps),
                                    [&](double s) { return (high - low) / s <= MostTicks; });
  // A little less than a step, so that a value a rounding error past a tick stays on it.
  constexpr double Slack = 1e-9;
  return {std::floor(low / step + Slack) * step, std::ceil(high / step - Slack) * step, step};
}

QString YieldText(double percent, const YieldScale& scale) {
  return QString::number(percent, 'f', scale.step < 1 ? 1 : 0) + " %";
}

}  // namespace qvr::record
