/*
 * Implements the message-box prompt and the slot that forwards to it or to a replacement. showBox
 * splits a text at its first newline: the first line becomes the box's main text and the rest its
 * informative text, capped at 20 lines, with the full rest moved into the scrollable details.
 * MessageBoxPrompt maps each call to showBox or to a QFileDialog function, while Prompt::review
 * builds its own list dialog. PromptSlot owns one MessageBoxPrompt and forwards every call to
 * m_current, which use() switches; it does not own a replacement, so the replacement must stay
 * alive while it is in use.
 */
#include "ui/common/Prompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Pixels: the informative label is never widened past this, and longer lines wrap.
constexpr int MostInformativeWidth = 720;
// A box taller than this many lines would not fit a screen: the lines beyond are in the box's
// details, which scroll, along with all the others.
constexpr int MostInformativeLines = 20;

// A message box whose first line is the message; the lines after it, the reason or what a
// question takes along, are set beneath it in the box's smaller informative text.
int showBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    // "Cannot save\nDisk full" gives the main text "Cannot save" and the rest "Disk full"; a text
    // with no newline has an empty rest and no informative text.
    QMessageBox box(icon, caption, text.section(u'\n', 0, 0), buttons, parent);
    const QString rest = text.section(u'\n', 1);
    if (!rest.isEmpty()) {
        QStringList lines = rest.split(u'\n');
        // With 25 lines, the box shows the first 20 and then "...", and the details hold all 25.
        if (lines.size() > MostInformativeLines) {
            box.setDetailedText(rest);
            lines = lines.mid(0, MostInformativeLines) << QStringLiteral("...");
        }
        box.setInformativeText(lines.join(u'\n'));
        // Each line of a list (a room and why it is refused) on one line where the screen
        // allows, rather than folded into a narrow column.
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            int widest = 0;
            for (const QString &line : lines)
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            // 8 pixels of slack beyond the widest line, but never more than MostInformativeWidth.
            label->setMinimumWidth(std::min(widest + 8, MostInformativeWidth));
        }
    }
    // OK is the default, so Enter accepts; for a question, that means Enter answers OK.
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec();
}

class MessageBoxPrompt : public Prompt
{
public:
    void message(QWidget *parent, const QString &text) override
    {
        showBox(parent, QMessageBox::Information, QApplication::applicationDisplayName(), text);
    }
    void warning(QWidget *parent, const QString &text) override
    {
        showBox(parent, QMessageBox::Warning, WarningCaption, text);
    }
    bool question(QWidget *parent, const QString &text) override
    {
        // Cancel, Escape or closing the box all give false; only the OK button gives true.
        return showBox(parent, QMessageBox::Warning, WarningCaption, text,
                       QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    }
    void errorReport(QWidget *parent, const QString &text) override
    {
        showBox(parent, QMessageBox::Critical, QApplication::applicationDisplayName(), text);
    }
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter) override
    {
        // No starting directory is given, so the dialog opens where it chooses by default.
        return QFileDialog::getOpenFileName(parent, caption, {}, filter);
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                         const QString &proposed) override
    {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    }
    QString folderName(QWidget *parent, const QString &caption) override
    {
        return QFileDialog::getExistingDirectory(parent, caption);
    }
};

} // namespace

// This is the base implementation, used by MessageBoxPrompt, which does not override it; a
// replacement prompt may override it.
bool Prompt::review(QWidget *parent, const QString &title, const QString &summary,
                    const QStringList &lines, bool canProceed)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frm_review"));
    dialog.setWindowTitle(title);
    auto *heading = new QLabel(summary, &dialog);
    heading->setObjectName(QStringLiteral("summary"));
    heading->setWordWrap(true);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lines"));
    list->addItems(lines);
    // A long reason wraps instead of being cut at the window's edge.
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *buttons = new QDialogButtonBox(
        canProceed ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Cancel,
        &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(heading);
    // The stretch factor gives the list all the extra height when the dialog is resized.
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    dialog.resize(640, 420);
    return dialog.exec() == QDialog::Accepted;
}

// m_current is initialised from m_boxes, which works because m_boxes is declared before it and so
// is built first.
PromptSlot::PromptSlot() : m_boxes(std::make_unique<MessageBoxPrompt>()), m_current(m_boxes.get())
{}

PromptSlot::~PromptSlot() = default;

void PromptSlot::use(Prompt *replacement)
{
    // A null replacement brings back the owned message-box prompt.
    m_current = replacement ? replacement : m_boxes.get();
}

void PromptSlot::message(QWidget *parent, const QString &text)
{
    m_current->message(parent, text);
}

void PromptSlot::warning(QWidget *parent, const QString &text)
{
    m_current->warning(parent, text);
}

bool PromptSlot::question(QWidget *parent, const QString &text)
{
    return m_current->question(parent, text);
}

void PromptSlot::errorReport(QWidget *parent, const QString &text)
{
    m_current->errorReport(parent, text);
}

QString PromptSlot::openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    return m_current->openFileName(parent, caption, filter);
}

QString PromptSlot::saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                 const QString &proposed)
{
    return m_current->saveFileName(parent, caption, filter, proposed);
}

QString PromptSlot::folderName(QWidget *parent, const QString &caption)
{
    return m_current->folderName(parent, caption);
}

bool PromptSlot::review(QWidget *parent, const QString &title, const QString &summary,
                        const QStringList &lines, bool canProceed)
{
    return m_current->review(parent, title, summary, lines, canProceed);
}
