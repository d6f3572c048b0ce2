/*
 * Implements the sheet helpers: a number is shown in the configured format only when that text
 * parses back to the same double, edit texts are parsed with the number-format parsers, and each
 * edit row gets a buddy label named after the edit.
 */
#include "app/machining/panel_fields.h"

#include <QFormLayout>
#include <limits>

#include "app/apply_language.h"
#include "config/number_format.h"

namespace vornik {

QString ShownNumber(const TAppConfig& config, double v) {
    const std::string shown = config.FormatNumber(v);
    // If the format turned 0.125 into "0.13", that reads back as 0.13, not 0.125, so the shortest
    // exact text is shown instead.
    if (auto back = ParseDouble(shown); back && *back == v) return Q(shown);
    return Q(FormatShortest(v));
}

std::optional<double> EditNumber(const QLineEdit* edit) {
    return ParseDouble(edit->text().toStdString());
}

std::optional<int> EditInteger(const QLineEdit* edit) {
    const auto v = ParseInteger(edit->text().toStdString());
    // The parsed value is range-checked before narrowing, so 3000000000 gives nothing rather than
    // a wrapped int.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

QLineEdit* AddEditRow(QFormLayout* form, const char* name, const char* label, const QString& initial) {
    auto* edit = NamedWidget<QLineEdit>(name, initial);
    // mid(3) drops the first three characters: "txtLength" gives the label name "lblLength".
    const QString base = QString::fromLatin1(name).mid(3);
    auto* l = new QLabel(QString::fromLatin1(label));
    l->setObjectName("lbl" + base);
    l->setBuddy(edit);
    form->addRow(l, edit);
    return edit;
}

}  // namespace vornik
