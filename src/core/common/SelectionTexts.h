#pragma once

// What the main window's commands say when the tree's selection does not fit them.

#include <QString>

namespace SelectionText {
inline const QString SelectBlock = QStringLiteral("Please select the Block !");
inline const QString SelectBlockOrPhone =
    QStringLiteral("Please select the Block or indoor phone!");
} // namespace SelectionText
