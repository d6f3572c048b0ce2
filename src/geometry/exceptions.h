#pragma once
// The drawing model's exceptions. Each carries only its message, which users
// and tests see, so callers pass the texts exactly ("TPointsSet2D.Get: Index
// out of bound"). The kernel throws some of them, the model reuses them all.
#include <stdexcept>

namespace vornik {

class EKernixException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An index or count outside what a container holds.
class ECADOutOfBound : public EKernixException {
public:
    using EKernixException::EKernixException;
};

// A graphic class (or font) looked up by name or index that is not registered.
class ECADObjClassNotFound : public EKernixException {
public:
    using EKernixException::EKernixException;
};

// A source block that is still referenced by block references.
class ECADSourceBlockIsReferenced : public EKernixException {
public:
    using EKernixException::EKernixException;
};

// A short, broken or too new stream.
class ECADFileNotValid : public EKernixException {
public:
    using EKernixException::EKernixException;
};

// An object looked up by ID or name that is not in the list.
class ECADListObjNotFound : public EKernixException {
public:
    using EKernixException::EKernixException;
};

// A list changed while iterators are open on it.
class ECADListBlocked : public EKernixException {
public:
    using EKernixException::EKernixException;
};

}  // namespace vornik
