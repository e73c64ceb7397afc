/*
 * Computes beta() from alpha(): 1 plus 1 gives 2.
 */
#include "beta/Beta.h"

#include "alpha/Alpha.h"
int beta() { return alpha() + 1; }
