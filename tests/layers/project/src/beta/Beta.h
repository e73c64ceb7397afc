/*
 * Declares beta() without including alpha's header, so its includers do not get alpha().
 */
#pragma once
int beta();
