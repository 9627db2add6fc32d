#include "directory/DirectoryCommands.h"

#include "app/Unit_main.h"

namespace DirectoryCommands {
void AreaClick(Tfrm_main &) {}
void Unit1Click(Tfrm_main &) {}
void IndoorphoneClick(Tfrm_main &) {}
void addbatchClick(Tfrm_main &) {}
void remendClick(Tfrm_main &) {}
void deleteClick(Tfrm_main &) {}
} // namespace DirectoryCommands
