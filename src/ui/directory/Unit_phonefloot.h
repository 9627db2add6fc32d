#pragma once

// The floor picker: a small pop-up list of the floors of one block, in columns, from which the
// floor of an indoor phone is chosen.

#include <QPointer>
#include <QWidget>

class DirectoryStore;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class Tfrm_phonefloot : public QWidget
{
    Q_OBJECT

public:
    // Offers the floors of the block (one that cannot be read: 2 above and 30 below).
    Tfrm_phonefloot(DirectoryStore &store, QString blockId, QWidget *parent = nullptr);

    // Shows the floors below and to the right of floorField, with the field's floor ticked; the
    // chosen floor is written into the field.
    void popUp(QLineEdit *floorField);

    QListWidget *chklist = nullptr;

public slots:
    void chklistClickCheck(QListWidgetItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Fills the list from the block's row and lays it out in its columns.
    void BuildFloorList();
    void tickOnly(const QString &floor);

    DirectoryStore &m_store;
    QString m_blockId;
    QPointer<QLineEdit> m_field;
};
