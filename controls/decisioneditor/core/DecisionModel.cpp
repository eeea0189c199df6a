#include "controls/decisioneditor/core/DecisionModel.h"
