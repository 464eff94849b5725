// Small helpers over the page's record lists, shared by the editing commands.
#pragma once
#include "core/messages.h"
#include "parts/partrecords.h"

// Calls f on each of the first count records of the list (fewer when the chain ends early).
template <class T, class F>
void ForEach(const ObjectList<T>& list, F f) {
  int n = 0;
  for (T* r = list.head; r != nullptr && n < list.count; r = r->next, n++) f(r);
}

// Unlinks the record from the list and frees it after freeContents(record): 1 found, 0 not in the
// first count records.
template <class T, class FreeContents>
int UnlinkRecord(ObjectList<T>& list, T* record, FreeContents freeContents) {
  T* previous = nullptr;
  T* r = list.head;
  for (int i = 0; r != nullptr && i < list.count; ++i, previous = r, r = r->next) {
    if (r != record) continue;
    if (previous == nullptr)
      list.head = r->next;
    else
      previous->next = r->next;
    if (list.tail == r) list.tail = previous;
    list.count--;
    if (list.count == 0) list.head = list.tail = nullptr;
    freeContents(r);
    FreeIfNotNull(r);
    return 1;
  }
  return 0;
}

// A new record with every field zero (the allocation clears it); null after the out-of-memory
// report.
template <class T>
T* NewClearedRecord() {
  return static_cast<T*>(AllocateMemory(static_cast<int>(sizeof(T)), 0));
}
