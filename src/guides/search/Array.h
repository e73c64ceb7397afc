#pragma once
#include "guides/Namespace.h"
// A growable list of machine words kept in fixed blocks of 256 slots, so that a stored value
// never moves while the list grows. The match engine keeps every one of its lists in it:
// entry ids, references to its records, the trace of a match, the polyphone table.
//
// Plain record with free functions; the five operations travel inside each instance and take
// the instance first (`a.Append(&a, v)`). The array never owns what its values refer to.
//
// Thread-safety: one array is used by one thread at a time; no locking.
#include <cstdint>

namespace orv::guides { struct Array; }

namespace orv::guides {

using ArrayAppendFunc = int32_t (*)(Array* array, intptr_t value);
using ArrayInsertFunc = void (*)(Array* array, intptr_t value, int32_t index);
using ArrayRemoveFunc = void (*)(Array* array, int32_t index);
using ArrayResetFunc = void (*)(Array* array);
using ArrayGetValueFunc = intptr_t (*)(Array* array, int32_t index);

struct Array {
    int32_t size;          // number of values held
    int32_t mallocsize;    // capacity: 256 x number of blocks
    intptr_t** pIndexData;  // block table (room for 50), made on the first growth
    int32_t pIndexNum;     // number of blocks allocated
    intptr_t* pDataEnd;    // slot of the next appended value (stays on the last one when full)
    ArrayAppendFunc Append;      // nonzero when stored; 0 when the array is full
    ArrayInsertFunc Insert;      // 0 <= index <= size, else nothing
    ArrayRemoveFunc Remove;      // 0 <= index < size, else nothing
    ArrayResetFunc Reset;        // frees every block; the array stays usable
    ArrayGetValueFunc GetValue;  // the value at index, or -1 outside 0..size-1
};

// Words per block, blocks at most, and so values at most (49 x 256 = 12,544).
constexpr int32_t kArrayBlockSize = 256;
constexpr int32_t kArrayMaxBlocks = 49;
constexpr int32_t kArrayMaxSize = kArrayBlockSize * kArrayMaxBlocks;

// Empties the fields and installs the operations; allocates nothing. Required before first use
// of any array, including one embedded in another record or held in a process-wide variable.
void InitArray(Array* array);

// Empties the array but keeps its blocks for the values to come, so that an array filled
// again and again allocates only the first time.
void ArrayEmpty(Array* array);

// The value at index without range check or call through the instance: for loops that have
// already bounded the index by `size`.
inline intptr_t ArrayValueAt(const Array* array, int32_t index) {
    return array->pIndexData[index >> 8][index & (kArrayBlockSize - 1)];
}

}  // namespace orv::guides
