/*
 * Builds the tool bar strip shared by the windows and its buttons, keeps disabled fields easy to
 * read, and attaches key shortcuts. addToolButton expects a bar from makeToolBar, because it
 * relies on a QHBoxLayout that ends in a stretch. The button overload of addShortcut is built on
 * the function overload.
 */
#include "ui/common/Controls.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QShortcut>
#include <QToolButton>

QWidget *makeToolBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    // The trailing stretch is what addToolButton inserts before; without it, the buttons would be
    // spread over the bar or placed after the space.
    layout->addStretch();
    return bar;
}

QToolButton *addToolButton(QWidget *bar, const QString &name, const QString &caption,
                           const QIcon &icon, const QString &hint)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setMinimumSize(52, 50);
    button->setToolTip(hint);
    // Before the closing stretch, so the buttons stay packed to the left.
    auto *layout = static_cast<QHBoxLayout *>(bar->layout());
    layout->insertWidget(layout->count() - 1, button);
    return button;
}

void keepReadable(QWidget *field)
{
    QPalette palette = field->palette();
    // Only the disabled text colour is replaced, with the active one; the background and other
    // roles keep the style's disabled look.
    palette.setColor(QPalette::Disabled, QPalette::Text,
                     palette.color(QPalette::Active, QPalette::Text));
    field->setPalette(palette);
}

void addShortcut(QAbstractButton *button, const QKeySequence &keys, QWidget *scope,
                 Qt::ShortcutContext context)
{
    // The shortcut calls click(), so it follows the button's enabled state rather than holding one
    // of its own.
    addShortcut(
        scope, keys, [button] { button->click(); }, context);
    const QString named = keys.toString(QKeySequence::NativeText);
    // For example, a tooltip "Remove" with the Delete key becomes "Remove (Del)", and an empty
    // tooltip becomes just "Del"; the key name is in the platform's native text.
    button->setToolTip(button->toolTip().isEmpty()
                           ? named
                           : QStringLiteral("%1 (%2)").arg(button->toolTip(), named));
}

void addShortcut(QWidget *scope, const QKeySequence &keys, std::function<void()> run,
                 Qt::ShortcutContext context)
{
    auto *shortcut = new QShortcut(keys, scope);
    shortcut->setContext(context);
    // The shortcut is a child of scope, and scope is the connection's context, so both go away
    // with scope.
    QObject::connect(shortcut, &QShortcut::activated, scope, std::move(run));
}
