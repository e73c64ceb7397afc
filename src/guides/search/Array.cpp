#include "guides/search/Array.h"

#include <cstdlib>

namespace orv::guides {

namespace {

// Room in the block table; the last entry is never used because growth stops at 49 blocks.
constexpr int32_t kBlockTableSize = 50;

intptr_t* SlotAt(Array* array, int32_t index) {
    return &array->pIndexData[index >> 8][index & (kArrayBlockSize - 1)];
}

int32_t Grow(Array* array) {
    if (array->pIndexNum >= kArrayMaxBlocks) return 0;
    if (!array->pIndexData) {
        array->pIndexData = static_cast<intptr_t**>(std::calloc(kBlockTableSize, sizeof(intptr_t*)));
    }
    auto* block = static_cast<intptr_t*>(std::malloc(kArrayBlockSize * sizeof(intptr_t)));
    array->pIndexData[array->pIndexNum] = block;
    array->pIndexNum += 1;
    array->pDataEnd = block;
    array->mallocsize += kArrayBlockSize;
    return 1;
}

// After a value was stored at the end slot: one more value, and the end slot moves on unless
// the array is now exactly full (the next growth places it on the new block).
void AdvanceEnd(Array* array) {
    array->size += 1;
    if (array->size < array->mallocsize) array->pDataEnd = SlotAt(array, array->size);
}

int32_t ArrayAppend(Array* array, intptr_t value) {
    if (array->size >= array->mallocsize && !Grow(array)) return 0;
    *array->pDataEnd = value;
    AdvanceEnd(array);
    return 1;
}

void ArrayInsert(Array* array, intptr_t value, int32_t index) {
    if (index < 0 || index > array->size) return;
    if (index == array->size) {
        ArrayAppend(array, value);
        return;
    }
    if (array->size >= array->mallocsize && !Grow(array)) return;
    // Move the tail up one slot, last value first, across block boundaries.
    for (int32_t i = array->size; i > index; --i) *SlotAt(array, i) = *SlotAt(array, i - 1);
    *SlotAt(array, index) = value;
    AdvanceEnd(array);
}

void ArrayRemove(Array* array, int32_t index) {
    if (index < 0 || index >= array->size) return;
    for (int32_t i = index; i + 1 < array->size; ++i) *SlotAt(array, i) = *SlotAt(array, i + 1);
    array->size -= 1;
    array->pDataEnd = SlotAt(array, array->size);
}

void ArrayReset(Array* array) {
    if (array->pIndexData) {
        for (int32_t i = 0; i < array->pIndexNum; ++i) std::free(array->pIndexData[i]);
        std::free(array->pIndexData);
    }
    InitArray(array);
}

intptr_t ArrayGetValue(Array* array, int32_t index) {
    if (index < 0 || index >= array->size) return -1;
    return *SlotAt(array, index);
}

}  // namespace

void InitArray(Array* array) {
    array->size = 0;
    array->mallocsize = 0;
    array->pIndexData = nullptr;
    array->pIndexNum = 0;
    array->pDataEnd = nullptr;
    array->Append = ArrayAppend;
    array->Insert = ArrayInsert;
    array->Remove = ArrayRemove;
    array->Reset = ArrayReset;
    array->GetValue = ArrayGetValue;
}

void ArrayEmpty(Array* array) {
    array->size = 0;
    array->pDataEnd = array->pIndexData ? array->pIndexData[0] : nullptr;
}

}  // namespace orv::guides
