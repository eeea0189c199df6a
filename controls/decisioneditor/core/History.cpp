#include "controls/decisioneditor/core/History.h"
