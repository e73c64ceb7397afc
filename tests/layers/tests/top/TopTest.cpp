#include "../../src/low/Low.h"
#include "mid/Mid.h"
#include "side/Side.h"  // linked through mid
