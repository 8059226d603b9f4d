#include "Mirvak/review/ReviewPlaybackPort.h"

namespace mirvak {

ReviewPlaybackPort::~ReviewPlaybackPort() = default;

} // namespace mirvak
