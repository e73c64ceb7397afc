#pragma once
// Registers the shared views with the class registry. Safe to call more than once, from any
// thread.
void orv_views_registerAll();
