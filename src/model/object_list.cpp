/*
 * Implements a doubly linked list of graphic objects whose changing calls refuse to run while any
 * iterator is open, the iterators that walk it, and a resizable indexed array of object pointers.
 * Each iterator raises the list's iterator count when built and lowers it when destroyed. The
 * exclusive iterator also sets a flag that blocks new iterators, and its DeleteCurrent and
 * RemoveCurrent are the only way to unlink objects during a walk. Whether objects are freed
 * depends on FreeOnDelete or OwnsObjects. Freeing goes through FreeGraphicObject, which may throw
 * to refuse, so Delete and Clear order their steps so that a refusal leaves the list consistent.
 */
#include "model/object_list.h"

#include <string>

#include "geometry/exceptions.h"

namespace vornik {

// ---- TGraphicObjList ----

TGraphicObjList::~TGraphicObjList() {
    // Iterators must be gone by now; the destructor frees regardless.
    iteratorsCount_ = 0;
    hasExclusive_ = false;
    // Clear's iterator check would throw if iterators were still open; zeroing the count above is
    // what lets the destructor reach the freeing step.
    Clear();
}

// Only the count is tested; an exclusive iterator is counted as well, because its base constructor
// increments it.
void TGraphicObjList::CheckNoIterators(const char* operation) const {
    if (HasIterators())
        throw ECADListBlocked(std::string("TGraphicObjList.") + operation +
                              ": The list has active iterators.");
}

void TGraphicObjList::Add(TGraphicObject* object) {
    CheckNoIterators("Add");
    // The new node's Prev is the old tail and its Next is null; for an empty list tail_ is null,
    // so the node also becomes the head.
    Node* node = new Node{object, nullptr, tail_};
    if (tail_)
        tail_->Next = node;
    else
        head_ = node;
    tail_ = node;
    ++count_;
}

// Repairs the neighbours' links, or head_ and tail_ at the ends, decrements count_ and deletes
// only the node, never its object.
void TGraphicObjList::Unlink(Node* node) {
    if (node->Prev)
        node->Prev->Next = node->Next;
    else
        head_ = node->Next;
    if (node->Next)
        node->Next->Prev = node->Prev;
    else
        tail_ = node->Prev;
    --count_;
    delete node;
}

void TGraphicObjList::FreeObject(TGraphicObject* object) {
    if (FreeOnDelete) FreeGraphicObject(object);
}

// Linear search from the head; when several objects share the ID, only the first match is removed.
void TGraphicObjList::Delete(std::int32_t id) {
    CheckNoIterators("Delete");
    Node* n = head_;
    while (n && n->Object->ID != id) n = n->Next;
    if (!n) throw ECADListObjNotFound("TGraphicObjList.Delete: Object not found");
    // Free first: a refusing object stays in the list, unchanged.
    FreeObject(n->Object);
    Unlink(n);
}

void TGraphicObjList::Clear() {
    CheckNoIterators("Clear");
    // Every object is collected and every node unlinked before any object is freed, so the list is
    // already empty when the freeing starts.
    std::vector<TGraphicObject*> objects;
    objects.reserve(static_cast<std::size_t>(count_));
    while (head_) {
        objects.push_back(head_->Object);
        Unlink(head_);
    }
    if (!FreeOnDelete) return;
    // A source block is refused while a reference to it lives; its references
    // may come later in the same list, so the refused ones get a second turn.
    std::vector<TGraphicObject*> refused;
    // Example: for objects [B, R] where R references source block B, pass 0 has B refused and R
    // freed, so pass 1 retries only B. Whatever is still refused after pass 1 is dropped without
    // being freed.
    for (int pass = 0; pass < 2; ++pass) {
        refused.clear();
        for (TGraphicObject* o : objects) {
            try {
                FreeGraphicObject(o);
            } catch (const EKernixException&) {
                refused.push_back(o);
            }
        }
        // After the swap, objects holds only the refused ones, which is the input for the next
        // pass.
        objects.swap(refused);
    }
}

std::unique_ptr<TGraphicObjIterator> TGraphicObjList::GetIterator() {
    // Only the exclusive flag is checked, so any number of plain iterators can be open together.
    if (hasExclusive_) throw ECADListBlocked("TGraphicObjList.GetIterator: The list has exclusive iterator.");
    return std::make_unique<TGraphicObjIterator>(*this);
}

std::unique_ptr<TExclusiveGraphicObjIterator> TGraphicObjList::GetExclusiveIterator() {
    CheckNoIterators("GetExclusiveIterator");
    return GetExclusiveIteratorUnchecked();
}

// Skips the open-iterator test, but the exclusive constructor still sets the flag and counts
// itself like any iterator.
std::unique_ptr<TExclusiveGraphicObjIterator> TGraphicObjList::GetExclusiveIteratorUnchecked() {
    return std::make_unique<TExclusiveGraphicObjIterator>(*this);
}

// ---- iterators ----

TGraphicObjIterator::TGraphicObjIterator(TGraphicObjList& list) : list_(list), current_(list.head_) {
    ++list_.iteratorsCount_;
}

TGraphicObjIterator::~TGraphicObjIterator() {
    // The guard keeps the count from going below zero after the list's destructor has reset it.
    if (list_.iteratorsCount_ > 0) --list_.iteratorsCount_;
}

TGraphicObject* TGraphicObjIterator::First() {
    current_ = list_.head_;
    return Current();
}

TGraphicObject* TGraphicObjIterator::Next() {
    // Once the walk passes the tail, current_ stays null, so every later Next also returns
    // nullptr.
    if (current_) current_ = current_->Next;
    return Current();
}

// Scans from the head, not from the current node; when nothing matches, current_ keeps its
// previous node.
TGraphicObject* TGraphicObjIterator::Search(std::int32_t id) {
    for (TGraphicObjList::Node* n = list_.head_; n; n = n->Next) {
        if (n->Object->ID == id) {
            current_ = n;
            return n->Object;
        }
    }
    return nullptr;
}

TExclusiveGraphicObjIterator::TExclusiveGraphicObjIterator(TGraphicObjList& list)
    : TGraphicObjIterator(list) {
    list_.hasExclusive_ = true;
}

TExclusiveGraphicObjIterator::~TExclusiveGraphicObjIterator() {
    // Clears only the flag; the base destructor that runs next lowers the iterator count.
    list_.hasExclusive_ = false;
}

void TExclusiveGraphicObjIterator::DeleteCurrent() {
    if (!current_) return;
    // The object is freed before the node is unlinked, so if FreeObject throws, the node stays
    // linked and current.
    list_.FreeObject(current_->Object);
    RemoveCurrent();
}

TGraphicObject* TExclusiveGraphicObjIterator::RemoveCurrent() {
    if (!current_) return nullptr;
    TGraphicObjList::Node* node = current_;
    TGraphicObject* object = node->Object;
    // The successor becomes current, so a loop that calls Next after a removal skips that
    // successor. At the tail the predecessor becomes current, and removing the only node leaves
    // current_ null.
    current_ = node->Next ? node->Next : node->Prev;
    list_.Unlink(node);
    return object;
}

// ---- TIndexedObjectList ----

void TIndexedObjectList::SetCount(std::int32_t n) {
    // A negative count is clamped, so SetCount(-3) empties the array.
    if (n < 0) n = 0;
    std::size_t size = static_cast<std::size_t>(n);
    if (OwnsObjects)
        for (std::size_t i = size; i < items_.size(); ++i) FreeGraphicObject(items_[i]);
    items_.resize(size, nullptr);
}

TGraphicObject* TIndexedObjectList::GetObject(std::int32_t i) const {
    if (i < 0 || i >= Count()) throw ECADOutOfBound("TIndexedObjectList.GetObject: Index out of bounds.");
    return items_[static_cast<std::size_t>(i)];
}

void TIndexedObjectList::SetObject(std::int32_t i, TGraphicObject* object) {
    if (i < 0 || i >= Count()) throw ECADOutOfBound("TIndexedObjectList.SetObject: Index out of bounds.");
    TGraphicObject*& slot = items_[static_cast<std::size_t>(i)];
    // An owning list frees the object it no longer holds.
    if (OwnsObjects && slot && slot != object) FreeGraphicObject(slot);
    slot = object;
}

void TIndexedObjectList::Clear() {
    for (TGraphicObject*& o : items_) {
        // A refusing object (a referenced source block) is let go rather than
        // freed under its references, as the linked list does.
        if (OwnsObjects && o) {
            try {
                FreeGraphicObject(o);
            } catch (const EKernixException&) {
            }
        }
        // Each slot is nulled but the vector keeps its size, so Count() is unchanged after Clear.
        o = nullptr;
    }
}

}  // namespace vornik
