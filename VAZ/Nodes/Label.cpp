// Statement labels.
#include "VAZ/Nodes/Nodes.h"

String CpliLabel::GetLabelName() const { return GetDeclare()->Repr; }
