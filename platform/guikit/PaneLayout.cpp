#include "guikit/PaneLayout.h"
