#include "controls/decisioneditor/core/ChangeLog.h"
