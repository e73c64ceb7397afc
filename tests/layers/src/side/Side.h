#pragma once
#include "mid/Mid.h"  // side links mid, which is added after it
