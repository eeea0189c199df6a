#include "controls/decisioneditor/core/CrossReference.h"
