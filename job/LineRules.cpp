/*
 * Checks the line keys of a job in turn and returns the first fault as advice for the user, or
 * nothing when all hold.
 */
#include "job/LineRules.h"

namespace qvr {

std::optional<std::string> LineFault(const Job& job) {
  if (job.layout) {
    // The product is taken in size_t so that a large row or column count cannot overflow int; a
    // 2x3 layout has room for 6, so a job with 7 slots fails.
    const std::size_t room =
        static_cast<std::size_t>(job.layout->rows) * static_cast<std::size_t>(job.layout->columns);
    if (room < job.slots.size())
      return "\"layout\" " + std::to_string(job.layout->rows) + "x" + std::to_string(job.layout->columns) +
             " has room for " + std::to_string(room) + " fixtures and the job has " +
             std::to_string(job.slots.size()) + " slots: give it more rows or columns";
  }
  if (job.quantity && job.lot.empty()) return "\"quantity\" needs \"lot\": name the order the boards are for";
  return std::nullopt;
}

}  // namespace qvr
