#pragma once
// The entity info grid's object and live pages: one selected object's data,
// shown and edited (Apply writes it back as one undo step), and the read-only
// rows of a primitive being drawn or of a distance being measured. The
// command pages of the drawing commands share the grid and stay with the
// CAD commands.
#include <QObject>
#include <QString>
#include <functional>

#include "drafting/entity_info.h"

class QPushButton;
class QTableWidget;

namespace vornik {

class TAppConfig;
class TGraphicObject;
class TLanguage;
class TPZ_01Cmp2D;
class TUndoRedo;

class TInfoEdit : public QObject {
    Q_OBJECT
public:
    TInfoEdit(QTableWidget& grid, QPushButton& apply, const TLanguage& language, const TAppConfig& config,
              TPZ_01Cmp2D& drawing, TUndoRedo& undo, QObject* parent);

    // Shows the object's page and remembers it; an object of a class without
    // a page hides the grid.
    void ShowObject(TGraphicObject& object);
    // Shows a read-only page; the same caption again only refreshes the
    // numbers, so the grid does not flicker while the cursor moves.
    void ShowLive(const TInfoPage& page);
    // Hides the grid and forgets the object.
    void Hide();
    // The object whose page is shown, or none.
    TGraphicObject* Shown() const;
    bool Showing() const { return !page_.CaptionKey.empty(); }

    // Writes the edited rows back into the shown object (one undo step). A
    // refused edit (a wrong number, a zero radius, ...) changes nothing and
    // tells OnMessage why. True when the object changed.
    bool Apply();

    // The grid's rows as typed, parsed; an unreadable number is NaN.
    TInfoPage EditedPage() const;

    std::function<void(const QString&)> OnMessage;
    std::function<void()> OnChanged;  // the drawing must be drawn again

    // Applies the current language to the shown page.
    void RefreshTexts();

private:
    void Build();
    void Fill();
    QString Text(const std::string& key) const;

    QTableWidget& grid_;
    QPushButton& apply_;
    const TLanguage& language_;
    const TAppConfig& config_;
    TPZ_01Cmp2D& drawing_;
    TUndoRedo& undo_;
    TInfoPage page_;
    std::int32_t objectId_ = -1;  // by ID: an undo may replace the object
    bool live_ = false;
    bool filling_ = false;
};

}  // namespace vornik
