#include "ui/directory/BlockTable.h"

#include "core/common/NaturalOrder.h"
#include "core/store/DirectoryStore.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>

namespace {

// Short headings, so that a block's table fits beside the tree; the full name as a tooltip.
const QList<std::pair<QString, QString>> Columns{
    {QStringLiteral("Room"), QStringLiteral("Indoor phone number")},
    {QStringLiteral("Host Name"), QStringLiteral("Host Name")},
    {QStringLiteral("Floor"), QStringLiteral("Floor")},
    {QStringLiteral("Distr."), QStringLiteral("Distributor")},
    {QStringLiteral("Port"), QStringLiteral("Port No.")},
    {QStringLiteral("Pwd"), QStringLiteral("Password")},
    {QStringLiteral("Ring"), QStringLiteral("Ring type")},
    {QStringLiteral("Cards"), QStringLiteral("Cards of the indoor phone")}};
constexpr int IdRole = Qt::UserRole + 1;

// Columns sorted as numbers: floor, distributor, port, ring, cards. A room and a password keep
// their leading zeros and sort well as text.
bool numericColumn(int column)
{
    return column == 2 || column == 3 || column == 4 || column == 6 || column == 7;
}

// A text cell that sorts as people read: the numbers within it by their value (A2 before A10),
// letters without regard to case.
class NaturalItem : public QTableWidgetItem
{
public:
    bool operator<(const QTableWidgetItem &other) const override
    {
        const QVariant mine = data(Qt::DisplayRole);
        const QVariant theirs = other.data(Qt::DisplayRole);
        if (mine.typeId() == QMetaType::Int && theirs.typeId() == QMetaType::Int)
            return mine.toInt() < theirs.toInt();
        return naturalCompare(mine.toString(), theirs.toString()) < 0;
    }
};

QTableWidgetItem *cell(const QString &text, bool numeric)
{
    auto *item = new NaturalItem;
    bool number = false;
    const int value = text.toInt(&number);
    if (numeric && number)
        item->setData(Qt::DisplayRole, value);
    else
        item->setData(Qt::DisplayRole, text);
    return item;
}

} // namespace

BlockTable::BlockTable(QWidget *parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("BlockTable"));
    setColumnCount(int(Columns.size()));
    for (int column = 0; column < Columns.size(); ++column) {
        auto *heading = new QTableWidgetItem(Columns[column].first);
        heading->setToolTip(Columns[column].second);
        setHorizontalHeaderItem(column, heading);
    }
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Each column as wide as its heading with the sort mark beside it, or its widest value,
    // whichever is wider; the host name takes what is left.
    horizontalHeader()->setMinimumSectionSize(8);
    const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const int sortMark = style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this);
    const QFontMetrics headings(horizontalHeader()->font());
    for (int column = 0; column < Columns.size(); ++column) {
        const QString widest = column == 5 ? QStringLiteral("0000") : QStringLiteral("-000");
        const int heading = headings.horizontalAdvance(Columns[column].first) + sortMark + margins;
        const int value = fontMetrics().horizontalAdvance(widest) + margins;
        horizontalHeader()->resizeSection(column, std::max(heading, value) + 8);
    }
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { emit phoneActivated(phoneIdAt(row)); });
}

Status BlockTable::showBlock(const DirectoryStore &store, const QString &blockId)
{
    setSortingEnabled(false); // rows filled in place, sorted once at the end
    setRowCount(0);
    const auto phones = store.children(blockId, NodeKind::IndoorPhone);
    if (!phones)
        return phones.failure();
    const auto cards = store.cardCountsBelow(blockId);
    if (!cards)
        return cards.failure();
    setRowCount(int(phones->size()));
    for (int row = 0; row < phones->size(); ++row) {
        const NodeRow &phone = phones->at(row);
        const QStringList texts{
            phone.EquipNum, phone.Username, phone.upfloor, phone.MacNO,
            phone.MacPort,  phone.pwd,      phone.ring,    QString::number(cards->value(phone.Id))};
        for (int column = 0; column < texts.size(); ++column) {
            QTableWidgetItem *item = cell(texts[column], numericColumn(column));
            item->setData(IdRole, phone.Id);
            setItem(row, column, item);
        }
    }
    setSortingEnabled(true);
    return Status::success();
}

QString BlockTable::phoneIdAt(int row) const
{
    const QTableWidgetItem *first = item(row, 0);
    return first ? first->data(IdRole).toString() : QString();
}
