#include "app/apply_language.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace vornik;

namespace {

TLanguage FromText(const std::string& text) {
    TLanguage lang;
    lang.SetFile(std::make_unique<IniFile>(IniFile::Parse(text)));
    return lang;
}

struct Form {
    QWidget form;
    QPushButton* button;
    QAction* action;
    QComboBox* combo;
    QGroupBox* radio;
    QTabWidget* tabs;
    QLabel* label;
    Form() {
        form.setObjectName("frmGrid");
        form.setWindowTitle("frmGrid");
        auto* layout = new QVBoxLayout(&form);
        button = new QPushButton("sbtNew", &form);
        button->setObjectName("sbtNew");
        action = new QAction("mnuSave", &form);
        action->setObjectName("mnuSave");
        combo = new QComboBox(&form);
        combo->setObjectName("cboUnit");
        combo->addItems({"a", "b", "c"});
        radio = new QGroupBox(&form);
        radio->setObjectName("rgOrigin");
        radio->setProperty("radioGroup", true);
        auto* rl = new QVBoxLayout(radio);
        for (const char* t : {"r0", "r1", "r2"}) rl->addWidget(new QRadioButton(t, radio));
        tabs = new QTabWidget(&form);
        auto* page = new QWidget;
        page->setObjectName("tabGeo");
        tabs->addTab(page, "tabGeo");
        label = new QLabel("lblX", &form);
        label->setObjectName("lblX");
        for (QWidget* w :
             {static_cast<QWidget*>(button), static_cast<QWidget*>(combo), static_cast<QWidget*>(radio),
              static_cast<QWidget*>(tabs), static_cast<QWidget*>(label)})
            layout->addWidget(w);
    }
};

}  // namespace

TEST(ApplyLanguage, SetsCaptionsHintsAndItemsByName) {
    Form f;
    auto lang = FromText(
        "[FRMGRID]\nfrmgrid.caption=Grid\nsbtNew.Caption=New\nsbtNew.Hint=Make new\nmnuSave.Caption=Save\n"
        "cboUnit.items[0]=inch\ncboUnit.items[2]=mm\ncboUnit.items[5]=ignored\nrgOrigin.items[1]=Centre\n"
        "tabGeo.Caption=Geometry\nlblX.Caption=two*|*lines\n");
    ApplyLanguage({&f.form}, lang, [](const QString&) { FAIL() << "no error expected"; });
    EXPECT_EQ(f.form.windowTitle(), "Grid");
    EXPECT_EQ(f.button->text(), "New");
    EXPECT_EQ(f.button->toolTip(), "Make new");
    EXPECT_EQ(f.action->text(), "Save");
    ASSERT_EQ(f.combo->count(), 3);
    EXPECT_EQ(f.combo->itemText(0), "inch");
    EXPECT_EQ(f.combo->itemText(1), "b");
    EXPECT_EQ(f.combo->itemText(2), "mm");
    auto radios = f.radio->findChildren<QRadioButton*>();
    EXPECT_EQ(radios[0]->text(), "r0");
    EXPECT_EQ(radios[1]->text(), "Centre");
    EXPECT_EQ(f.tabs->tabText(0), "Geometry");
    EXPECT_EQ(f.label->text(), "two*|*lines");  // no line-break rule for captions
}

TEST(ApplyLanguage, EmptyValueKeepsTheDesignedText) {
    Form f;
    auto lang = FromText("[frmGrid]\nsbtNew.Caption=\n");
    ApplyLanguage({&f.form}, lang);
    EXPECT_EQ(f.button->text(), "sbtNew");
}

TEST(ApplyLanguage, MissingFileReportsOncePerCall) {
    Form f, g;
    TLanguage lang;
    lang.Open("/nonexistent", "languages/english");
    int shown = 0;
    QString message;
    ApplyLanguage({&f.form, &g.form}, lang, [&](const QString& m) {
        ++shown;
        message = m;
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(message, "Language file not found!\r\n/nonexistent/languages/english.lng");
    EXPECT_EQ(f.button->text(), "sbtNew");
}
