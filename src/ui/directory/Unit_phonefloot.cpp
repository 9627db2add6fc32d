/*
 * Offers one block's floors as a pop-up list of checkable entries, laid out in columns, and writes
 * the chosen floor back into a line edit. popUp remembers the field, rebuilds and sizes the list
 * from the store, places the pop-up beside the field and ticks the field's current floor. Picking
 * an entry ticks it alone, writes its text into the field and hides the pop-up. Escape hides it
 * without writing anything.
 */
#include "ui/directory/Unit_phonefloot.h"

#include "core/directory/BlockFloors.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The nominal size. BuildFloorList shares it out among columns and rows, and the window grows past
// it when the font needs bigger cells.
const QSize DesignedSize(316, 182);

} // namespace

Tfrm_phonefloot::Tfrm_phonefloot(DirectoryStore &store, QString blockId, QWidget *parent)
    : QWidget(parent, Qt::Popup), m_store(store), m_blockId(std::move(blockId))
{
    setObjectName(QStringLiteral("Frm_phonefloot"));
    chklist = new QListWidget(this);
    chklist->setObjectName(QStringLiteral("chklist"));
    chklist->setFlow(QListView::TopToBottom);
    chklist->setWrapping(true);
    chklist->setResizeMode(QListView::Adjust);
    chklist->setUniformItemSizes(true);
    chklist->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chklist->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chklist);
    resize(DesignedSize);

    // A click on an entry or its box, Space or Enter: each takes the floor.
    connect(chklist, &QListWidget::itemChanged, this, &Tfrm_phonefloot::chklistClickCheck);
    connect(chklist, &QListWidget::itemClicked, this, &Tfrm_phonefloot::chklistClickCheck);
    connect(chklist, &QListWidget::itemActivated, this, &Tfrm_phonefloot::chklistClickCheck);
}

void Tfrm_phonefloot::popUp(QLineEdit *floorField)
{
    m_field = floorField;
    hide();
    BuildFloorList();

    // Below and to the right of the floor field, kept on the screen.
    QPoint place = floorField->mapToGlobal(QPoint(floorField->width(), floorField->height()));
    // Each coordinate is clamped into the screen's free area. The std::max keeps the upper bound
    // from falling below the lower one when the pop-up is larger than the area, as std::clamp
    // requires. Example: with left 0, right 1919 and width 316, x is held between 0 and 1603.
    if (const QScreen *screen = floorField->screen()) {
        const QRect area = screen->availableGeometry();
        place.setX(
            std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - width())));
        place.setY(
            std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(place);
    show();
    tickOnly(floorField->text());
    chklist->setFocus();
}

void Tfrm_phonefloot::BuildFloorList()
{
    const FloorList floors = floorListOfBlock(m_store, m_blockId);
    // Signals are blocked so that clearing and adding checkable items never reaches
    // chklistClickCheck.
    const QSignalBlocker quiet(chklist);
    chklist->clear();
    for (const QString &floor : floors.entries) {
        auto *item = new QListWidgetItem(floor, chklist);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    // Every column filled from the top, as many entries in each as the list needs, all of them
    // in sight.
    const int columns = std::max(1, floors.columns);
    // This is ceiling division: 32 entries in 3 columns give (32+2)/3 = 11 per column. Both values
    // are at least 1, so an empty list still divides safely.
    const int perColumn = std::max(1, int((floors.entries.size() + columns - 1) / columns));
    const int frame = 2 * chklist->frameWidth();
    const int slack = 2; // the list wraps a column one pixel early
    // A cell's height is its share of the designed height, but never less than a text line plus 4
    // pixels. Its width is its share of the designed width, but at least the width of "-88" plus
    // 36 pixels.
    const int cellHeight =
        std::max(fontMetrics().height() + 4, (DesignedSize.height() - frame - slack) / perColumn);
    const int cellWidth = std::max((DesignedSize.width() - frame) / columns,
                                   fontMetrics().horizontalAdvance(QStringLiteral("-88")) + 36);
    chklist->setGridSize(QSize(cellWidth, cellHeight));
    // The window is sized to the grid, not to DesignedSize, so it grows when the cells had to
    // grow.
    resize(columns * cellWidth + frame, perColumn * cellHeight + frame + slack);
}

void Tfrm_phonefloot::tickOnly(const QString &floor)
{
    const QSignalBlocker quiet(chklist);
    for (int i = 0; i < chklist->count(); ++i) {
        QListWidgetItem *item = chklist->item(i);
        // Texts are compared exactly. A field text that matches no entry leaves every entry
        // unticked and the current item as it was.
        const bool chosen = item->text() == floor;
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        if (chosen)
            chklist->setCurrentItem(item);
    }
}

void Tfrm_phonefloot::chklistClickCheck(QListWidgetItem *item)
{
    // One click can raise both itemClicked and itemChanged. The first of them hides the pop-up, so
    // the visibility test drops the second.
    if (!item || !isVisible())
        return;
    tickOnly(item->text());
    // m_field is a QPointer and is null once the field has been destroyed; the pick is then only
    // ticked.
    if (m_field) {
        m_field->setText(item->text());
        m_field->setFocus();
    }
    hide();
}

void Tfrm_phonefloot::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}
