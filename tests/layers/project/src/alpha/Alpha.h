/*
 * Declares alpha(), so that beta() can compile against it.
 */
#pragma once
int alpha();
