#include "controls/decisioneditor/core/DecisionSession.h"
