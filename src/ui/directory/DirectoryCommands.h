#pragma once

// The main window's commands that create, change and delete directory nodes. Each takes
// its target from the main window's SelectedNode and refreshes the tree itself.

class Tfrm_main;

namespace DirectoryCommands {
void AreaClick(Tfrm_main &main);        // Create > Community
void Unit1Click(Tfrm_main &main);       // Create > Block
void IndoorphoneClick(Tfrm_main &main); // Create > Single input
void addbatchClick(Tfrm_main &main);    // Create > Matrix input
void remendClick(Tfrm_main &main);      // Edit
void deleteClick(Tfrm_main &main);      // Delete
} // namespace DirectoryCommands
