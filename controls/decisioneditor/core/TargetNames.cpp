#include "controls/decisioneditor/core/TargetNames.h"
