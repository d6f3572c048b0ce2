#pragma once
// 4x4 transformation matrix applied to row-vector points: (x, y, z, w) maps
// to (x, y, z, w) x M, so translation sits in row 3 and column 3 gives the new
// W. A x B applies A first and B second.
#include "geometry/point.h"

namespace vornik {

class TStreamReader;
class TStreamWriter;

class TMatrix4 {
public:
    double M[4][4];

    // The identity.
    TMatrix4() { SetIdentity(); }

    TMatrix4& SetIdentity();

    // Elementary matrices: each resets the receiver and returns it.
    TMatrix4& Translation(double dx, double dy, double dz);
    // Counter-clockwise for a positive angle; degrees when inDegrees is set.
    TMatrix4& RotationZ(double angle, bool inDegrees);
    TMatrix4& Scaling(double sx, double sy, double sz);
    // kind 0: about the X axis (Y becomes -Y); 1: about the Y axis; 2: through
    // the origin. Any other kind gives the identity.
    TMatrix4& Mirror(int kind);

    // Receiver := A x B; the receiver may be A or B.
    TMatrix4& Multiply(const TMatrix4& a, const TMatrix4& b);

    // Post-multiply by the elementary matrix: the new step is applied after
    // the ones already in the receiver.
    TMatrix4& Translate(double dx, double dy, double dz);
    TMatrix4& Rotate(double angle, bool inDegrees);
    TMatrix4& Scale(double sx, double sy, double sz);
    TMatrix4& MirrorBy(int kind);
    // Receiver := R x receiver with R the rotation by minus `degrees`.
    TMatrix4& PreRotateZDeg(double degrees);

    // (x, y, 0, w) x M; row 2 and column 2 take no part.
    TPoint2D TransformPoint2D(const TPoint2D& p) const;
    TPoint3D TransformPoint3D(const TPoint3D& p) const;

    // Inverts in place by cofactors. A matrix whose determinant is at most
    // 1e-5 in absolute value becomes the identity; this never fails.
    TMatrix4& Invert();
    TMatrix4 Inverted() const {
        TMatrix4 m = *this;
        return m.Invert();
    }
    double Determinant() const;

    // Copies a's 16 elements; no matrix (nullptr) gives the identity.
    TMatrix4& Assign(const TMatrix4* a);

    bool IsIdentity() const;

    // 16 doubles row by row, 128 bytes. Loading throws ECADFileNotValid
    // (the reader's message) on a short stream and leaves the receiver as it was.
    void SaveToStream(TStreamWriter& w) const;
    void LoadFromStream(TStreamReader& r);

    // The 3x3 matrix of old drawings, a[row][column]: its 2D part goes to
    // rows/columns 0, 1 and 3, Z passes through unchanged.
    static TMatrix4 FromLegacy3x3(const double a[3][3]);
    // Reads the 72-byte legacy form (9 doubles row by row).
    static TMatrix4 LoadLegacyFromStream(TStreamReader& r);

    friend TMatrix4 operator*(const TMatrix4& a, const TMatrix4& b) { return TMatrix4().Multiply(a, b); }
    // Exact element-wise equality, no tolerance.
    friend bool operator==(const TMatrix4& a, const TMatrix4& b);
};

// Exact equality of all 16 elements.
inline bool IsEqual(const TMatrix4& a, const TMatrix4& b) {
    return a == b;
}

// The shared identity matrix, for objects without their own transformation.
const TMatrix4& IdentityMatrix();

}  // namespace vornik
