#pragma once
// The whole JSON value type, for the files that build, read or write values (headers name it
// through Json.h alone). Its members are compiled once, in Json.cpp: without the extern
// declaration every file that touches a value would compile the library's serializer,
// iterators and conversions again, which was a large part of the build's time.
//
// Thread-safety: as Json.h (any thread; one value is not written from two threads at once).
#include <nlohmann/json.hpp>

#include "platform/foundation/Json.h"

extern template class nlohmann::basic_json<nlohmann::ordered_map>;
