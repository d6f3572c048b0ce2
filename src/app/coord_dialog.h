#pragma once
// The coordinate dialog TfrmCoord: the user types the X and Y of the next
// point of a running command.
#include <QDialog>
#include <optional>

#include "geometry/point.h"

class QLineEdit;

namespace vornik {

class TfrmCoord : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCoord(QWidget* parent);

    // Fills the fields (texts as the caller formats them).
    void SetPoint(const QString& x, const QString& y);
    // The typed point; none when a field is not a number.
    std::optional<TPoint2D> Point() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit *x_, *y_;
};

}  // namespace vornik
