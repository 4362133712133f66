#pragma once

namespace dc {

// The intrusive list of a component's routines or invokes (items with
// prevOfOwner / nextOfOwner), so that stopping them all touches only those.
template <class T>
void LinkToOwner(T*& head, T& item) {
    item.prevOfOwner = nullptr;
    item.nextOfOwner = head;
    if (head) head->prevOfOwner = &item;
    head = &item;
}

template <class T>
void UnlinkFromOwner(T*& head, T& item) {
    if (item.prevOfOwner) item.prevOfOwner->nextOfOwner = item.nextOfOwner;
    if (item.nextOfOwner) item.nextOfOwner->prevOfOwner = item.prevOfOwner;
    if (head == &item) head = item.nextOfOwner;
    item.prevOfOwner = item.nextOfOwner = nullptr;
}

} // namespace dc
