#pragma once
// Small helpers of the machining sheets: named controls, numbers shown in
// the common format without losing digits, numbers read back.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <optional>

#include "config/app_config.h"

class QFormLayout;

namespace vornik {

// A widget of type T named `name` (its object name, for language files and
// tests) with the designed text `text`.
template <typename T>
T* NamedWidget(const char* name, const QString& text = QString()) {
    auto* w = new T;
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (requires { w->setText(text); })
        if (!text.isEmpty()) w->setText(text);
    return w;
}

// `v` in the configuration's number format, or in full when that format
// would round it (a value read back never changes by being shown).
QString ShownNumber(const TAppConfig& config, double v);

// The edit's text as a number; nothing when it is not one.
std::optional<double> EditNumber(const QLineEdit* edit);
// The edit's text as a whole number; nothing when it is not one or out of int32.
std::optional<int> EditInteger(const QLineEdit* edit);

// An edit named `name` with `initial`, and its label named "lbl" + the name
// without its "txt" prefix, added as one row of `form`.
QLineEdit* AddEditRow(QFormLayout* form, const char* name, const char* label, const QString& initial);

}  // namespace vornik
