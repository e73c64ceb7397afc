#include "mid/Mid.h"
#include "side/Side.h"
#include <string>
