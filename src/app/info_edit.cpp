/*
 * Shows a TInfoPage in a three-column table holding a title and up to two values per row. The page
 * is either a drawing object's editable page or a read-only live page. The object is kept by ID
 * and looked up again for each Apply. Apply parses the edited cells and lets CheckEntityPage
 * refuse them. If they pass, it records undo, writes the page to the object and re-reads the page
 * from the object. The filling_ flag marks the stretches where the code itself writes cells.
 */
#include "app/info_edit.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <limits>

#include "app/apply_language.h"
#include "config/app_config.h"
#include "config/language.h"
#include "config/number_format.h"
#include "model/drawing.h"
#include "model/undo.h"

namespace vornik {

TInfoEdit::TInfoEdit(QTableWidget& grid, QPushButton& apply, const TLanguage& language,
                     const TAppConfig& config, TPZ_01Cmp2D& drawing, TUndoRedo& undo, QObject* parent)
    : QObject(parent),
      grid_(grid),
      apply_(apply),
      language_(language),
      config_(config),
      drawing_(drawing),
      undo_(undo) {
    apply_.hide();
    connect(&apply_, &QPushButton::clicked, this, [this] { Apply(); });
}

QString TInfoEdit::Text(const std::string& key) const {
    return Q(language_.StringText(key));
}

// Null for a live page or when nothing is shown, so Apply does nothing then.
TGraphicObject* TInfoEdit::Shown() const {
    return objectId_ >= 0 && !live_ ? drawing_.GetObject(objectId_) : nullptr;
}

// An empty caption key means the object has no page, so the table is hidden.
void TInfoEdit::ShowObject(TGraphicObject& object) {
    TInfoPage page = EntityPage(object);
    if (page.CaptionKey.empty()) {
        Hide();
        return;
    }
    page_ = std::move(page);
    objectId_ = object.ID;
    live_ = false;
    Build();
}

// A page with the same caption and row count as the live page already shown is only refilled, so
// the table is not rebuilt at every update. Every row is forced to read-only.
void TInfoEdit::ShowLive(const TInfoPage& page) {
    if (page.CaptionKey.empty()) return;
    const bool same = live_ && page.CaptionKey == page_.CaptionKey && page.Rows.size() == page_.Rows.size();
    page_ = page;
    for (TInfoRow& r : page_.Rows) r.Editable = false;
    objectId_ = -1;
    live_ = true;
    if (same)
        Fill();
    else
        Build();
}

void TInfoEdit::Hide() {
    page_ = {};
    objectId_ = -1;
    live_ = false;
    grid_.hide();
    apply_.hide();
}

// A value cell is editable only when its row is editable and the column holds a value. For
// example, a row with one value has its third column locked.
void TInfoEdit::Build() {
    filling_ = true;
    grid_.setColumnCount(3);
    grid_.setRowCount(static_cast<int>(page_.Rows.size()));
    grid_.setHorizontalHeaderLabels(
        {Text(page_.CaptionKey) + Q(page_.CaptionSuffix), Text("1001"), Text("1002")});
    grid_.setEditTriggers(live_ ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
    for (int i = 0; i < grid_.rowCount(); ++i) {
        const TInfoRow& r = page_.Rows[static_cast<std::size_t>(i)];
        auto* title = new QTableWidgetItem(Text(r.TitleKey) + Q(r.TitleSuffix));
        title->setFlags(title->flags() & ~Qt::ItemIsEditable);
        grid_.setItem(i, 0, title);
        for (int c = 1; c <= 2; ++c) {
            auto* cell = new QTableWidgetItem;
            const bool used = c <= static_cast<int>(r.Values.size());
            if (!r.Editable || !used) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            grid_.setItem(i, c, cell);
        }
    }
    filling_ = false;
    Fill();
    grid_.resizeColumnToContents(0);
    apply_.setText(Text("2210"));
    apply_.setVisible(page_.Editable());
    grid_.show();
}

// Integer rows are rounded with llround (2.5 gives 3); other rows use the configuration's number
// format. A cell's text is set only when it differs from what is already there.
void TInfoEdit::Fill() {
    filling_ = true;
    for (int i = 0; i < grid_.rowCount() && i < static_cast<int>(page_.Rows.size()); ++i) {
        const TInfoRow& r = page_.Rows[static_cast<std::size_t>(i)];
        for (int c = 1; c <= 2; ++c) {
            QString text;
            if (c <= static_cast<int>(r.Values.size())) {
                const double v = r.Values[static_cast<std::size_t>(c - 1)];
                text = r.Integer ? QString::number(static_cast<long long>(std::llround(v)))
                                 : Q(config_.FormatNumber(v));
            }
            if (QTableWidgetItem* cell = grid_.item(i, c); cell && cell->text() != text) cell->setText(text);
        }
    }
    filling_ = false;
}

// A comma counts as a decimal point, so "1,5" reads as 1.5. Text that does not parse becomes NaN,
// which CheckEntityPage then sees.
TInfoPage TInfoEdit::EditedPage() const {
    TInfoPage edited = page_;
    for (int i = 0; i < grid_.rowCount() && i < static_cast<int>(edited.Rows.size()); ++i) {
        TInfoRow& r = edited.Rows[static_cast<std::size_t>(i)];
        if (!r.Editable) continue;
        for (std::size_t c = 0; c < r.Values.size(); ++c) {
            const QTableWidgetItem* cell = grid_.item(i, static_cast<int>(c) + 1);
            if (!cell) continue;
            // A comma is taken as the decimal point.
            QString text = cell->text();
            const std::optional<double> v = ParseDouble(text.replace(',', '.').trimmed().toStdString());
            r.Values[c] = v ? *v : std::numeric_limits<double>::quiet_NaN();
        }
    }
    return edited;
}

bool TInfoEdit::Apply() {
    TGraphicObject* object = Shown();
    if (!object) return false;
    const TInfoPage edited = EditedPage();
    if (const std::string refusal = CheckEntityPage(*object, edited); !refusal.empty()) {
        if (OnMessage) OnMessage(Text(refusal));
        return false;
    }
    const std::int32_t id = object->ID;
    // The undo step is recorded before the object changes, so it holds the object's earlier state.
    undo_.Record(ukEditPrimitive, std::span<const std::int32_t>(&id, 1));
    ApplyEntityPage(*object, edited);
    // The page shows what the object now is (an opacity limited, numbers rounded).
    page_ = EntityPage(*object);
    Fill();
    if (OnMessage) OnMessage(QString());
    if (OnChanged) OnChanged();
    return true;
}

// Rebuilds the table so that headers and titles pick up the current language.
void TInfoEdit::RefreshTexts() {
    if (Showing()) Build();
}

}  // namespace vornik
