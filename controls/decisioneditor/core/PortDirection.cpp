#include "controls/decisioneditor/core/PortDirection.h"
