// .xlsx workbooks: a zip package of XML parts, read with minizip and QXmlStreamReader.
//
// minizip rather than QuaZip: QuaZip exports its own patched copy of minizip's functions under
// the same names, and libxlsxwriter, which writes our .xlsx files, calls the real minizip; with
// both in one program one of the two ends up in the other's copy and crashes.

#include "core/exchange/SheetGrid.h"
#include "core/exchange/SheetReader.h"

#include <QDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <limits>
#include <variant>

#include <minizip/unzip.h>

namespace {

// The package's bytes, read by minizip through these functions instead of from a file.
struct MemoryFile
{
    const QByteArray *bytes = nullptr;
    quint64 at = 0;
};

voidpf ZCALLBACK openMemory(voidpf opaque, const void *, int)
{
    static_cast<MemoryFile *>(opaque)->at = 0;
    return opaque;
}

uLong ZCALLBACK readMemory(voidpf, voidpf stream, void *buffer, uLong size)
{
    auto *file = static_cast<MemoryFile *>(stream);
    const quint64 total = quint64(file->bytes->size());
    const quint64 count = file->at >= total ? 0 : std::min<quint64>(size, total - file->at);
    std::memcpy(buffer, file->bytes->constData() + file->at, count);
    file->at += count;
    return uLong(count);
}

uLong ZCALLBACK writeMemory(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK tellMemory(voidpf, voidpf stream)
{
    return static_cast<MemoryFile *>(stream)->at;
}

long ZCALLBACK seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *file = static_cast<MemoryFile *>(stream);
    const quint64 total = quint64(file->bytes->size());
    quint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = file->at;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = total;
    if (offset > total || base > total - offset)
        return -1;
    file->at = base + offset;
    return 0;
}

int ZCALLBACK closeMemory(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK errorMemory(voidpf, voidpf)
{
    return 0;
}

// A part of the package, or why it could not be had.
enum class PartProblem
{
    Missing,
    TooLarge,
    Damaged,
};

class Package
{
public:
    explicit Package(const QByteArray &bytes) : m_file{&bytes, 0}
    {
        zlib_filefunc64_def functions{openMemory, readMemory,  writeMemory, tellMemory,
                                      seekMemory, closeMemory, errorMemory, &m_file};
        m_zip = unzOpen2_64("package", &functions);
    }
    ~Package()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    bool isOpen() const { return m_zip != nullptr; }

    // The part's bytes, read whole and checked against its CRC; no part is read into memory
    // beyond what a sheet can be, whatever size the package gives it.
    std::variant<QByteArray, PartProblem> part(const QString &name)
    {
        constexpr int CaseInsensitive = 2;
        if (unzLocateFile(m_zip, name.toUtf8().constData(), CaseInsensitive) != UNZ_OK)
            return PartProblem::Missing;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return PartProblem::Damaged;
        if (info.uncompressed_size > quint64(SheetLimits::MaxBytes))
            return PartProblem::TooLarge;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return PartProblem::Damaged;
        QByteArray bytes(qsizetype(info.uncompressed_size), Qt::Uninitialized);
        qsizetype filled = 0;
        int read = 0;
        while (filled < bytes.size() &&
               (read = unzReadCurrentFile(m_zip, bytes.data() + filled,
                                          unsigned(bytes.size() - filled))) > 0)
            filled += read;
        // Closing checks the part's CRC once it has been read to its end.
        const bool whole = filled == bytes.size() && read >= 0;
        if (unzCloseCurrentFile(m_zip) != UNZ_OK || !whole)
            return PartProblem::Damaged;
        return bytes;
    }

    // The part, or nothing when it is missing or cannot be had.
    std::optional<QByteArray> partIfReadable(const QString &name)
    {
        auto found = part(name);
        if (auto *bytes = std::get_if<QByteArray>(&found))
            return std::move(*bytes);
        return std::nullopt;
    }

private:
    MemoryFile m_file;
    unzFile m_zip = nullptr;
};

// A row number of the file (from 1) as a row from 0; digits beyond any sheet's size read as
// the largest row. Nothing when it is not a number of rows.
std::optional<qint64> rowNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 18)
        return text.size() > 18 &&
                       std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })
                   ? std::optional<qint64>(std::numeric_limits<qint64>::max() / 2)
                   : std::nullopt;
    bool ok = false;
    const qint64 r = text.toLongLong(&ok);
    if (!ok || r < 1)
        return std::nullopt;
    return r - 1;
}

// An attribute by its local name, whatever its namespace prefix (transitional and strict
// workbooks differ there).
QString attribute(const QXmlStreamReader &xml, QStringView localName)
{
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        if (a.name() == localName)
            return a.value().toString();
    }
    return {};
}

// The part a relationship of xl/workbook.xml points to, as a path in the package.
QString workbookTarget(const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

struct WorkbookParts
{
    QString firstSheet;
    QString sharedStrings;
    bool hasSheets = false;
};

std::optional<WorkbookParts> findParts(Package &package)
{
    const auto workbook = package.partIfReadable(QStringLiteral("xl/workbook.xml"));
    if (!workbook)
        return std::nullopt;
    QString firstSheetRelation;
    bool hasSheets = false;
    QXmlStreamReader xml(*workbook);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
            hasSheets = true;
            firstSheetRelation = attribute(xml, u"id");
            break;
        }
    }
    if (xml.hasError() && !hasSheets)
        return std::nullopt;

    WorkbookParts parts;
    parts.hasSheets = hasSheets;
    parts.sharedStrings = QStringLiteral("xl/sharedStrings.xml");
    if (const auto relations =
            package.partIfReadable(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QXmlStreamReader rels(*relations);
        while (!rels.atEnd()) {
            if (rels.readNext() != QXmlStreamReader::StartElement || rels.name() != u"Relationship")
                continue;
            const QString id = attribute(rels, u"Id");
            const QString type = attribute(rels, u"Type");
            const QString target = workbookTarget(attribute(rels, u"Target"));
            if (!firstSheetRelation.isEmpty() && id == firstSheetRelation)
                parts.firstSheet = target;
            else if (type.endsWith(QStringLiteral("/sharedStrings")))
                parts.sharedStrings = target;
        }
    }
    if (hasSheets && parts.firstSheet.isEmpty())
        parts.firstSheet = QStringLiteral("xl/worksheets/sheet1.xml");
    return parts;
}

// The text of an <si> or <is> element: its <t> runs, without phonetic hints (<rPh>).
QString stringItem(QXmlStreamReader &xml)
{
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

std::optional<QStringList> sharedStrings(const QByteArray &bytes)
{
    QStringList strings;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings << stringItem(xml);
    }
    if (xml.hasError())
        return std::nullopt;
    return strings;
}

// "BC12" -> column 54, row 11 (both from 0); false when it is not a cell reference. A row too
// large for any sheet reads as the largest there is, so that the sheet is refused as too large.
bool parseReference(QStringView reference, qint64 &row, qint64 &column)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < reference.size() && i < 3 && reference[i].isLetter() &&
           reference[i].unicode() < 128) {
        col = col * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    const auto number = rowNumber(reference.mid(i));
    if (i == 0 || !number)
        return false;
    row = *number;
    column = col - 1;
    return true;
}

QString cellText(const QString &type, const QString &value, const QString &inlineText,
                 const QStringList &shared)
{
    if (type == u"s") {
        bool ok = false;
        const qsizetype index = value.toLongLong(&ok);
        return ok && index >= 0 && index < shared.size() ? shared[index] : QString();
    }
    if (type == u"inlineStr")
        return inlineText;
    if (type == u"b")
        return value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == u"str" || type == u"e" || type == u"d")
        return value;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? cellNumberText(number) : value;
}

} // namespace

Result<Worksheet> readXlsxSheet(const QByteArray &bytes, const QStringList &shared)
{
    SheetGrid grid;
    QXmlStreamReader xml(bytes);
    qint64 row = -1;
    qint64 column = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            const auto r = rowNumber(attribute(xml, u"r"));
            row = r ? *r : row + 1;
            column = -1;
        } else if (xml.name() == u"c") {
            qint64 r = row, c = column + 1;
            if (!parseReference(attribute(xml, u"r"), r, c)) {
                r = row;
                c = column + 1;
            }
            row = std::max<qint64>(r, 0);
            column = c;
            const QString type = attribute(xml, u"t");
            QString value, inlineText;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"v")
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (xml.isStartElement() && xml.name() == u"is")
                    inlineText = stringItem(xml);
                else if (xml.isEndElement() && xml.name() == u"c")
                    break;
            }
            grid.set(row, column, cellText(type, value, inlineText, shared));
        }
    }
    if (xml.hasError())
        return Error{QStringLiteral("its first worksheet is damaged.")};
    return grid.take();
}

Result<std::optional<Worksheet>> readXlsxWorkbook(const QByteArray &bytes)
{
    Package package(bytes);
    if (!package.isOpen())
        return Error{QStringLiteral("it is not a readable zip package.")};
    const auto parts = findParts(package);
    if (!parts)
        return Error{QStringLiteral("it is not an .xlsx workbook.")};
    if (!parts->hasSheets)
        return std::optional<Worksheet>();

    auto tooLarge = [](const QString &what) {
        return Error{QStringLiteral("its %1 is too large: more than %2 MB unpacked, far more "
                                    "than the sheet of a block's indoor phones.")
                         .arg(what)
                         .arg(SheetLimits::MaxBytes / (1024 * 1024))};
    };
    QStringList shared;
    auto strings = package.part(parts->sharedStrings);
    if (const auto *problem = std::get_if<PartProblem>(&strings)) {
        if (*problem == PartProblem::TooLarge)
            return tooLarge(QStringLiteral("shared strings part"));
        if (*problem == PartProblem::Damaged)
            return Error{QStringLiteral("its shared strings are damaged.")};
    } else {
        auto read = sharedStrings(std::get<QByteArray>(strings));
        if (!read)
            return Error{QStringLiteral("its shared strings are damaged.")};
        shared = std::move(*read);
    }
    auto sheetBytes = package.part(parts->firstSheet);
    if (const auto *problem = std::get_if<PartProblem>(&sheetBytes)) {
        switch (*problem) {
        case PartProblem::Missing:
            return Error{QStringLiteral("its first worksheet is missing.")};
        case PartProblem::TooLarge:
            return tooLarge(QStringLiteral("first worksheet"));
        case PartProblem::Damaged:
            return Error{QStringLiteral("its first worksheet is damaged.")};
        }
    }
    auto sheet = readXlsxSheet(std::get<QByteArray>(sheetBytes), shared);
    if (!sheet)
        return sheet.failure();
    return std::optional<Worksheet>(std::move(sheet.value()));
}
