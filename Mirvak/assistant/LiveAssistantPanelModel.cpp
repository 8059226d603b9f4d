// The interface's signal lives in the meta-object code made for this file.
#include "Mirvak/assistant/LiveAssistantPanelModel.h"
