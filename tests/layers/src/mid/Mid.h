#pragma once
#include "low/Low.h"
#include "side/Side.h"  // mid links side privately: its users do not get it
