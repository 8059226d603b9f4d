#pragma once

// The helper lives with the first Qt area, so that the recorder's
// neighbours below it (the assistant) continue on the GUI thread the same
// way.
#include "Mirvak/catalog/ContinueOnGuiThread.h"
