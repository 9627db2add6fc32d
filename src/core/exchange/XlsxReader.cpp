// .xlsx workbooks: a zip package of XML parts, read with minizip and QXmlStreamReader.
//
// minizip rather than QuaZip: QuaZip exports its own patched copy of minizip's functions under
// the same names, and libxlsxwriter, which writes our .xlsx files, calls the real minizip; with
// both in one program one of the two ends up in the other's copy and crashes.

#include "exchange/SheetGrid.h"
#include "exchange/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

namespace {

// No worksheet of a directory comes near this; a larger part is not read into memory.
constexpr quint64 LargestPart = 64 * 1024 * 1024;

class Package
{
public:
    explicit Package(const QString &fileName)
        : m_zip(unzOpen64(QFile::encodeName(fileName).constData()))
    {}
    ~Package()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    bool isOpen() const { return m_zip != nullptr; }

    // The part's bytes; nullopt when the package has no such part or it cannot be read whole.
    std::optional<QByteArray> part(const QString &name)
    {
        constexpr int CaseInsensitive = 2;
        if (unzLocateFile(m_zip, name.toUtf8().constData(), CaseInsensitive) != UNZ_OK)
            return std::nullopt;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.uncompressed_size > LargestPart)
            return std::nullopt;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return std::nullopt;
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
            return std::nullopt;
        return bytes;
    }

private:
    unzFile m_zip;
};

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
    const auto workbook = package.part(QStringLiteral("xl/workbook.xml"));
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
    if (const auto relations = package.part(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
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

// "BC12" -> column 54, row 11 (both from 0); false when it is not a cell reference.
bool parseReference(QStringView reference, qsizetype &row, qsizetype &column)
{
    qsizetype i = 0;
    qsizetype col = 0;
    while (i < reference.size() && reference[i].isLetter() && i < 3) {
        col = col * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    bool ok = false;
    const qsizetype r = reference.mid(i).toLongLong(&ok);
    if (i == 0 || !ok || r < 1)
        return false;
    row = r - 1;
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

std::optional<Worksheet> readSheetXml(const QByteArray &bytes, const QStringList &shared)
{
    SheetGrid grid;
    QXmlStreamReader xml(bytes);
    qsizetype row = -1;
    qsizetype column = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            bool ok = false;
            const qsizetype r = attribute(xml, u"r").toLongLong(&ok);
            row = ok && r >= 1 ? r - 1 : row + 1;
            column = -1;
            grid.set(row, 0, QString()); // an empty row is still a row
        } else if (xml.name() == u"c") {
            qsizetype r = row, c = column + 1;
            if (!parseReference(attribute(xml, u"r"), r, c)) {
                r = row;
                c = column + 1;
            }
            row = std::max<qsizetype>(r, 0);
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
        return std::nullopt;
    return grid.take();
}

} // namespace

Result<std::optional<Worksheet>> readXlsxWorkbook(const QString &fileName)
{
    auto failure = [&fileName](const QString &why) {
        return Error{
            QStringLiteral("Cannot read %1: %2.").arg(QDir::toNativeSeparators(fileName), why)};
    };
    Package package(fileName);
    if (!package.isOpen())
        return failure(QStringLiteral("it is not a readable zip package"));
    const auto parts = findParts(package);
    if (!parts)
        return failure(QStringLiteral("it is not an .xlsx workbook"));
    if (!parts->hasSheets)
        return std::optional<Worksheet>();

    QStringList shared;
    if (const auto bytes = package.part(parts->sharedStrings)) {
        auto strings = sharedStrings(*bytes);
        if (!strings)
            return failure(QStringLiteral("its shared strings are damaged"));
        shared = std::move(*strings);
    }
    const auto sheetBytes = package.part(parts->firstSheet);
    if (!sheetBytes)
        return failure(QStringLiteral("its first worksheet is missing"));
    auto sheet = readSheetXml(*sheetBytes, shared);
    if (!sheet)
        return failure(QStringLiteral("its first worksheet is damaged"));
    return std::optional<Worksheet>(std::move(*sheet));
}
