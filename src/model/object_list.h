#pragma once
// The lists that hold graphic objects: the linked list with counted
// iterators in which the drawing and every container keep their objects, and
// a plain indexed array.
//
// While any iterator is open the linked list refuses to change, and while an
// exclusive iterator is open no other iterator can be opened. The program
// runs on one thread, so these rules, not a lock, keep the list consistent.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/graphic_object.h"

namespace vornik {

class TGraphicObjIterator;
class TExclusiveGraphicObjIterator;

class TGraphicObjList {
public:
    struct Node {
        TGraphicObject* Object;
        Node* Next;
        Node* Prev;
    };

    // freeOnDelete: the list owns its objects and frees them on Delete, Clear
    // and its own destruction.
    explicit TGraphicObjList(bool freeOnDelete = true) : FreeOnDelete(freeOnDelete) {}
    ~TGraphicObjList();
    TGraphicObjList(const TGraphicObjList&) = delete;
    TGraphicObjList& operator=(const TGraphicObjList&) = delete;

    const bool FreeOnDelete;

    // Appends at the tail. Throws ECADListBlocked "TGraphicObjList.Add: The
    // list has active iterators." while an iterator is open; the caller then
    // keeps the object. On success an owning list takes it over.
    void Add(TGraphicObject* object);
    // Add for an object the caller owns: released only when the list took it.
    template <typename T>
    T* Add(std::unique_ptr<T> object) {
        T* raw = object.get();
        Add(static_cast<TGraphicObject*>(raw));
        object.release();
        return raw;
    }
    // Unlinks the first object with this ID (and frees it when owning).
    // Throws ECADListBlocked while an iterator is open and ECADListObjNotFound
    // "TGraphicObjList.Delete: Object not found".
    void Delete(std::int32_t id);
    // Frees every object (when owning) and empties the list. Throws
    // ECADListBlocked while an iterator is open. An object that refuses to be
    // freed (a still referenced source block) is retried after the others and
    // otherwise left alone: freeing it would leave its references dangling.
    void Clear();

    // Throws ECADListBlocked "TGraphicObjList.GetIterator: The list has
    // exclusive iterator." while an exclusive iterator is open.
    std::unique_ptr<TGraphicObjIterator> GetIterator();
    // Throws ECADListBlocked "TGraphicObjList.GetExclusiveIterator: The list
    // has active iterators." while any iterator is open.
    std::unique_ptr<TExclusiveGraphicObjIterator> GetExclusiveIterator();
    // The exclusive iterator without that test (the drawing writer's form).
    std::unique_ptr<TExclusiveGraphicObjIterator> GetExclusiveIteratorUnchecked();

    bool HasIterators() const { return iteratorsCount_ > 0; }
    std::int32_t Count() const { return count_; }
    std::int32_t IteratorsCount() const { return iteratorsCount_; }
    bool HasExclusiveIterator() const { return hasExclusive_; }
    const Node* Head() const { return head_; }
    const Node* Tail() const { return tail_; }

    // Calls f(object) head to tail without opening an iterator (for the
    // model's own walks that cannot change the list).
    template <typename F>
    void ForEach(F&& f) const {
        for (const Node* n = head_; n; n = n->Next) f(*n->Object);
    }

private:
    friend class TGraphicObjIterator;
    friend class TExclusiveGraphicObjIterator;

    void CheckNoIterators(const char* operation) const;
    void Unlink(Node* node);
    void FreeObject(TGraphicObject* object);

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t iteratorsCount_ = 0;
    bool hasExclusive_ = false;
};

class TGraphicObjIterator {
public:
    explicit TGraphicObjIterator(TGraphicObjList& list);
    virtual ~TGraphicObjIterator();
    TGraphicObjIterator(const TGraphicObjIterator&) = delete;
    TGraphicObjIterator& operator=(const TGraphicObjIterator&) = delete;

    // Current := head; its object or nothing.
    TGraphicObject* First();
    // The next object; nothing (and no current node) once the tail is passed.
    TGraphicObject* Next();
    TGraphicObject* Current() const { return current_ ? current_->Object : nullptr; }
    // The first object with this ID, which becomes current, or nothing.
    TGraphicObject* Search(std::int32_t id);
    std::int32_t Count() const { return list_.Count(); }

protected:
    TGraphicObjList& list_;
    TGraphicObjList::Node* current_;
};

class TExclusiveGraphicObjIterator : public TGraphicObjIterator {
public:
    explicit TExclusiveGraphicObjIterator(TGraphicObjList& list);
    ~TExclusiveGraphicObjIterator() override;

    // Unlinks the current node and frees its object (when the list owns it);
    // the successor, or at the tail the predecessor, becomes current.
    void DeleteCurrent();
    // The same without freeing; the caller takes the object.
    TGraphicObject* RemoveCurrent();
};

// An array of object references.
class TIndexedObjectList {
public:
    explicit TIndexedObjectList(bool ownsObjects = true) : OwnsObjects(ownsObjects) {}
    ~TIndexedObjectList() { Clear(); }
    TIndexedObjectList(const TIndexedObjectList&) = delete;
    TIndexedObjectList& operator=(const TIndexedObjectList&) = delete;

    bool OwnsObjects;

    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // Shrinking frees the objects beyond n when owning; new slots are empty.
    void SetCount(std::int32_t n);
    // Throw ECADOutOfBound "TIndexedObjectList.GetObject: Index out of
    // bounds." / "TIndexedObjectList.SetObject: Index out of bounds.".
    TGraphicObject* GetObject(std::int32_t i) const;
    void SetObject(std::int32_t i, TGraphicObject* object);
    // Frees all when owning and empties the slots.
    void Clear();

private:
    std::vector<TGraphicObject*> items_;
};

}  // namespace vornik
