#pragma once

// The clip request lives beside the clip export model and sheet that it
// opens; the review's files that raise requests may include it from here.
#include "Mirvak/meeting/ClipExportRequest.h"
