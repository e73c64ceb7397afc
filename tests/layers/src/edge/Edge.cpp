#include "low/Low.h"  // edge links low, which its layer rule forbids
