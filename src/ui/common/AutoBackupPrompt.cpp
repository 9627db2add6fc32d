/*
 * Asks AutoBackups for a copy before a command changes data; when that fails, it shows the error
 * through the prompt and returns false.
 */
#include "ui/common/AutoBackupPrompt.h"

#include "core/exchange/AutoBackups.h"
#include "ui/common/Prompt.h"

bool keptBefore(QWidget *window, Prompt &prompt, const DirectoryStore &store,
                const QString &command, const QString &about)
{
    const auto kept = AutoBackups::keepBefore(store, command, {}, about);
    if (!kept)
        prompt.errorReport(window, kept.error());
    return bool(kept);
}
