#pragma once
// The examination date handed to the viewer; the rule lives with the viewer's hand-over.
#include "viewer/ViewerHandOver.h"
