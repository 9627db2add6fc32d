#pragma once

// The progress window of a matrix input: shown while the phones are inserted, it keeps every
// window painted and, being modal, keeps the user from starting anything else meanwhile.

#include <QDialog>

class QLabel;
class QProgressBar;

class MatrixProgress : public QDialog
{
    Q_OBJECT

public:
    MatrixProgress(int total, QWidget *parent);

    // Shows how many rows are done and lets the waiting window events through.
    void advance(int done);

    QLabel *text = nullptr;
    QProgressBar *bar = nullptr;

public slots:
    // The run cannot be stopped half-way: Escape and the close box do nothing.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int m_total = 0;
};
