// Live object lists of the current page.
#include "editing/objects.h"

ObjectList<WireSegment> gWireList = {};
ObjectList<JunctionDot> gJunctionList = {};
ObjectList<NodeLabel> gLabelList = {};
ObjectList<TextObject> gTextList = {};
