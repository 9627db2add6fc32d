// Legacy .xls workbooks: libgsf opens the OLE2 compound file, the project's own BIFF record
// reader reads its Workbook stream (BIFF8) or Book stream (BIFF5).

// GLib's headers before Qt's: Qt defines "signals" as a keyword that GLib uses as a name.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include "core/exchange/SheetReader.h"

#include <mutex>

namespace {

// Drops a GLib object however reading ends.
template <typename T> struct Owned
{
    T *object = nullptr;
    ~Owned()
    {
        if (object)
            g_object_unref(object);
    }
};

struct OwnedError
{
    GError *error = nullptr;
    ~OwnedError()
    {
        if (error)
            g_error_free(error);
    }
};

} // namespace

Result<std::optional<Worksheet>> readOle2Workbook(const QByteArray &bytes)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        gsf_init();
        // A damaged container gets our own message; libgsf's warnings and failed checks about
        // it would only fill the terminal.
        for (const char *domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(
                domain,
                GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
    });

    Owned<GsfInput> input{gsf_input_memory_new(reinterpret_cast<const guint8 *>(bytes.constData()),
                                               bytes.size(), FALSE)};
    if (!input.object)
        return Error{QStringLiteral("the workbook cannot be read.")};
    OwnedError error;
    Owned<GsfInfile> container{gsf_infile_msole_new(input.object, &error.error)};
    if (!container.object)
        return Error{QStringLiteral("it is not a readable .xls workbook (its container is "
                                    "damaged).")};

    // Excel 97 and later name the stream Workbook, Excel 5 and 95 Book.
    int found = -1;
    for (int i = 0; i < gsf_infile_num_children(container.object) && found < 0; ++i) {
        const QString name = QString::fromUtf8(gsf_infile_name_by_index(container.object, i));
        if (name.compare(QStringLiteral("Workbook"), Qt::CaseInsensitive) == 0 ||
            name.compare(QStringLiteral("Book"), Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (found < 0)
        return Error{QStringLiteral("it is not an .xls workbook: it holds no workbook.")};
    Owned<GsfInput> stream{gsf_infile_child_by_index(container.object, found)};
    if (!stream.object)
        return Error{QStringLiteral("its workbook cannot be read.")};
    const gsf_off_t size = gsf_input_size(stream.object);
    if (size < 0 || size > SheetLimits::MaxBytes)
        return Error{QStringLiteral("its workbook is too large: more than %1 MB.")
                         .arg(SheetLimits::MaxBytes / (1024 * 1024))};
    QByteArray workbook(qsizetype(size), Qt::Uninitialized);
    if (size > 0 &&
        !gsf_input_read(stream.object, size_t(size), reinterpret_cast<guint8 *>(workbook.data())))
        return Error{QStringLiteral("its workbook is cut short.")};
    return readBiffWorkbook(workbook);
}
