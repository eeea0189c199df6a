#include "controls/decisioneditor/core/DecisionRows.h"
