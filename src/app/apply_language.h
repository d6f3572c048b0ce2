#pragma once
// Applies a language file to Qt windows by object name: "<name>.Caption"
// sets a text, title or window title, "<name>.Hint" sets the tool tip, and
// "<name>.items[i]" replaces the text of existing item i of a drop-down list,
// a list, or a radio group (a QGroupBox whose dynamic property "radioGroup" is
// true; its items are its radio buttons in order). Items are never added or
// removed, and empty or missing values leave the designed text.
#include <QList>
#include <QWidget>
#include <functional>

#include "config/language.h"

namespace vornik {

// Shown when the language file is missing; the default shows an error box.
using LanguageErrorFn = std::function<void(const QString& message)>;

void ApplyLanguage(const QList<QWidget*>& forms, const TLanguage& language,
                   const LanguageErrorFn& onMissing = {});

inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace vornik
