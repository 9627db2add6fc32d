#pragma once

// The main window's commands that create, change and delete directory nodes. Each takes
// its target from the main window's SelectedNode and refreshes the tree itself.

#include <QString>

class Tfrm_main;

namespace DirectoryCommands {
void AreaClick(Tfrm_main &main);        // Create > Community
void Unit1Click(Tfrm_main &main);       // Create > Block
void IndoorphoneClick(Tfrm_main &main); // Create > Single input
void addbatchClick(Tfrm_main &main);    // Create > Matrix input
void remendClick(Tfrm_main &main);      // Edit
void deleteClick(Tfrm_main &main);      // Delete

// Proposes a node of the kind (0 community, 1 block, 2 indoor phone) under SelectedNode, asks
// for its values and inserts it, adding it to the tree.
void insert1Execute(Tfrm_main &main, int kind);

inline const QString DeleteQuestion = QStringLiteral(" Are you sure want to delete it?");
inline const QString DeleteBlockQuestion = QStringLiteral(
    " Delete the Block will delete all the Indoor phone, are you sure you want to delete it?");
inline const QString SubNodesFirst =
    QStringLiteral(" Please delete the sub-nodes or sub-equipment first!");
} // namespace DirectoryCommands
