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
    explicit Tfrm_phonefloot(QWidget *parent = nullptr);

    // Shows the floors of the block below and to the right of floorField, with the field's floor
    // ticked; the chosen floor is written into the field.
    void popUp(DirectoryStore &store, const QString &blockId, QLineEdit *floorField);

    QListWidget *chklist = nullptr;

public slots:
    void chklistClickCheck(QListWidgetItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Fills the list from the block's row and lays it out in its columns.
    void BuildFloorList();
    void tickOnly(const QString &floor);

    DirectoryStore *m_store = nullptr;
    QString m_blockId;
    QPointer<QLineEdit> m_field;
};
