#include "app/apply_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>

namespace vornik {

namespace {

// The tab widget whose page `w` is, and the page's index there.
std::pair<QTabWidget*, int> TabOf(QWidget* w) {
    if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) return {tabs, tabs->indexOf(w)};
    return {nullptr, -1};
}

bool SetCaption(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o))
        a->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(text);
    else if (auto* m = qobject_cast<QMenu*>(o))
        m->setTitle(text);
    else if (auto* e = qobject_cast<QLineEdit*>(o))
        e->setText(text);
    else if (qobject_cast<QDockWidget*>(o) || qobject_cast<QToolBar*>(o))
        static_cast<QWidget*>(o)->setWindowTitle(text);
    else if (auto* w = qobject_cast<QWidget*>(o)) {
        auto [tabs, index] = TabOf(w);
        if (!tabs || index < 0) return false;
        tabs->setTabText(index, text);
    } else {
        return false;
    }
    return true;
}

void SetHint(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o))
        a->setToolTip(text);
    else if (auto* w = qobject_cast<QWidget*>(o))
        w->setToolTip(text);
}

void SetItems(QObject* o, const IniFile& file, const std::string& section, const std::string& name) {
    auto item = [&](int i) {
        return Q(file.ReadString(section, name + ".items[" + std::to_string(i) + "]"));
    };
    if (auto* c = qobject_cast<QComboBox*>(o)) {
        for (int i = 0; i < c->count(); ++i)
            if (QString t = item(i); !t.isEmpty()) c->setItemText(i, t);
    } else if (auto* l = qobject_cast<QListWidget*>(o)) {
        for (int i = 0; i < l->count(); ++i)
            if (QString t = item(i); !t.isEmpty()) l->item(i)->setText(t);
    } else if (auto* g = qobject_cast<QGroupBox*>(o); g && g->property("radioGroup").toBool()) {
        auto buttons = g->findChildren<QRadioButton*>();
        for (int i = 0; i < buttons.size(); ++i)
            if (QString t = item(i); !t.isEmpty()) buttons[i]->setText(t);
    }
}

}  // namespace

void ApplyLanguage(const QList<QWidget*>& forms, const TLanguage& language,
                   const LanguageErrorFn& onMissing) {
    const IniFile* file = language.File();
    if (!file) {
        QString message = Q(language.NotFoundMessage());
        if (onMissing)
            onMissing(message);
        else
            QMessageBox::critical(nullptr, QString(), message);
        return;
    }
    for (QWidget* form : forms) {
        const std::string section = form->objectName().toStdString();
        if (QString t = Q(file->ReadString(section, section + ".Caption")); !t.isEmpty())
            form->setWindowTitle(t);
        for (QObject* o : form->findChildren<QObject*>()) {
            const std::string name = o->objectName().toStdString();
            if (name.empty()) continue;
            if (QString t = Q(file->ReadString(section, name + ".Caption")); !t.isEmpty()) SetCaption(o, t);
            if (QString t = Q(file->ReadString(section, name + ".Hint")); !t.isEmpty()) SetHint(o, t);
            SetItems(o, *file, section, name);
        }
    }
}

}  // namespace vornik
