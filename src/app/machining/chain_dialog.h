#pragma once
// TfrmChainSet: the chain dialog of the chain sheet. It lists the
// operation's chains ("n" + closed / open), highlights the chain clicked,
// moves the start point of a closed chain with a scroll bar, reorders the
// chains by drag and drop (the list is rebuilt in the dialog's order when it
// closes), deletes the selected chain and reverses the direction of all.
#include <QWidget>
#include <functional>

#include "config/language.h"
#include "machining/chains.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace vornik {

class TfrmChainSet final : public QWidget {
public:
    TfrmChainSet(QWidget* parent, const TLanguage& language);

    // The chain list the dialog edits; shows it with nothing selected.
    void Edit(TListaCatene& chains);
    // The highlighted chain (-1: none).
    int Selected() const { return selected_; }
    // Rotates the selected closed chain's start by `by` vertices (negative:
    // backwards).
    void MoveStart(int by);
    // Deletes the selected chain.
    void DeleteSelected();
    // Puts the chains in the order of the list (after a drag and drop).
    void TakeListOrder();

    // The chains changed or the highlight moved: the owner redraws them with
    // `selected` highlighted.
    std::function<void(int selected)> OnChanged;
    // A chain was deleted (the owner drops the tabs of its identity).
    std::function<void(std::int32_t chainId)> OnDeleted;

    QListWidget* lstChains = nullptr;
    QScrollBar* scbChainStart = nullptr;
    QCheckBox* chkChainsReverse = nullptr;
    QPushButton *sbtDelSelChain = nullptr, *sbtChainSetOk = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void Fill();
    void Select(int row);
    void Changed();

    const TLanguage& language_;
    TListaCatene* chains_ = nullptr;
    int selected_ = -1;
    int position_ = 0;  // the scroll bar's position the chain's start follows
    bool moved_ = false;
    bool filling_ = false;
};

}  // namespace vornik
