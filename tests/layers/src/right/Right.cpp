// Links its sibling left and so reaches its header.
#include "left/Left.h"

int right() { return left(); }
