#pragma once
// A sibling of right: neither may link the other.
int left();
