#include "helper/Helper.h"
#include "mid/Mid.h"  // through helper, which links mid: base links outside src/
