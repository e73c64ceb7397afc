/*
 * Supplies the constant 1 on which beta() builds its result.
 */
#include "alpha/Alpha.h"
int alpha() { return 1; }
