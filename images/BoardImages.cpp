/*
 * Gives one port deep copies of the line's images, so serial numbers are written only into its own
 * program.
 */
#include "images/BoardImages.h"

namespace qvr {

BoardImages::BoardImages(const Images& line, const SerialPlace& place) : line_(line), place_(place) {
  board_.KernelImage = std::make_unique<Image>(*line.KernelImage);
  board_.ProgramImage = std::make_unique<Image>(*line.ProgramImage);
  board_.FileLoaded = line.FileLoaded;
  board_.KernelLoaded = line.KernelLoaded;
  board_.LoadStatus = line.LoadStatus;
}

void BoardImages::Number(std::int64_t number) {
  *board_.ProgramImage = *line_.ProgramImage;
  WriteSerialNumber(*board_.ProgramImage, place_, number);
}

}  // namespace qvr
