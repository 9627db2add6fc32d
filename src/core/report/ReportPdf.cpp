/*
 * Writes a Report as an A4 PDF: a summary part with totals, a community table and a block table,
 * then one part per block with its fields, phones, cards and any differences. Flow places every
 * paragraph, field row and table row by hand in the writer's pixels, moving a cursor down the body
 * and opening pages as it fills. write runs writeAll twice over one QPdfWriter. The first pass,
 * without a painter, only counts pages, so the drawing pass can print "Page n of total".
 */
#include "core/report/ReportPdf.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <array>

namespace ReportPdf {

namespace {

using HandoverReport::Block;
using HandoverReport::Report;

// The pages are laid out by hand on the writer's own pixels: a site of ten thousand phones is
// a few hundred pages of plain tables, which a text document would take many times as long to
// lay out.
constexpr int Resolution = 300;
constexpr qreal MarginMm = 16;
constexpr qreal HeaderMm = 10; // above the body of each page but the first: the title
constexpr qreal FooterMm = 10; // below it: the part of the report and the page number
constexpr qreal CellPaddingMm = 1.2;
constexpr qreal RuleMm = 0.2;

const QString FontFamily = QStringLiteral("DejaVu Sans");
const QColor Ink(0x1A, 0x1A, 0x1A);
const QColor Accent(0x1E, 0x4E, 0x8C);
const QColor Muted(0x5F, 0x6B, 0x76);
const QColor Rule(0xB0, 0xB8, 0xC0);
const QColor HeadingFill(0xDD, 0xE6, 0xF0);
const QColor StripeFill(0xF3, 0xF5, 0xF7);
const QColor AlertFill(0xF6, 0xDD, 0xD5);
const QColor AlertStripe(0xFC, 0xF1, 0xEE);

// At 300 pixels per inch and 25.4 mm to the inch, 10 mm gives about 118 pixels.
qreal pixels(qreal mm)
{
    return mm * Resolution / 25.4;
}

// There are 72 points to the inch, so a 12-point gap is 50 pixels.
qreal pointsToPixels(qreal points)
{
    return points * Resolution / 72;
}

QFont font(qreal points, bool bold = false)
{
    QFont made(FontFamily);
    made.setPointSizeF(points);
    made.setBold(bold);
    // No ligatures where the script does without them: "differs" must be found by a search
    // of the file, not an "ff" glyph.
    made.setStyleStrategy(QFont::PreferNoShaping);
    return made;
}

struct Style
{
    QFont font;
    QColor color;
};

struct Column
{
    QString title;
    // In every table below, the shares of the columns add up to 100.
    qreal share; // of the width, in percent
};

enum class Look
{
    Grid,  // a data table: ruled, striped, its heading row repeated on each page
    Alert, // the same, tinted: what a check found different
};

// Writes the report page after page, top to bottom. Run once without a painter to count the
// pages, then again with one to draw them: the same steps fall on the same pages.
class Flow
{
public:
    // The body is the writer's own width and height less a header band and a footer band. The
    // first page's header band stays empty, because drawHeader runs only from page two.
    Flow(QPdfWriter &writer, QPainter *painter, const Report &report, int pages)
        : m_writer(writer), m_painter(painter), m_report(report), m_pages(pages)
    {
        const QRectF page(0, 0, writer.width(), writer.height());
        m_body = QRectF(page.left(), page.top() + pixels(HeaderMm), page.width(),
                        page.height() - pixels(HeaderMm) - pixels(FooterMm));
        m_header = QRectF(page.left(), page.top(), page.width(), pixels(HeaderMm));
        m_footer = QRectF(page.left(), m_body.bottom(), page.width(), pixels(FooterMm));
    }

    // After a pass, this is the number of pages opened; the counting pass hands it to the drawing
    // pass.
    int pages() const { return m_page; }

    // A part of the report begins on a page of its own; its name goes in the footer.
    void startPart(const QString &name)
    {
        m_part = name;
        // The name is set before the page opens, so the new page's footer already carries it.
        newPage();
    }

    // Only moves the cursor; whether a page break follows is decided by the next ensure.
    void space(qreal points) { m_y += pointsToPixels(points); }

    // A paragraph the width of the page, wrapped at words.
    void paragraph(const QString &text, const Style &style, qreal above = 0, qreal below = 4)
    {
        space(above);
        const QStringList lines = wrap(text, style.font, m_body.width());
        const qreal lineHeight = QFontMetricsF(style.font, &m_writer).lineSpacing();
        for (const QString &line : lines) {
            // Each line is checked on its own, so a long paragraph may break between lines across
            // pages.
            ensure(lineHeight);
            if (m_painter) {
                m_painter->setFont(style.font);
                m_painter->setPen(style.color);
                m_painter->drawText(QRectF(m_body.left(), m_y, m_body.width(), lineHeight),
                                    Qt::AlignLeft | Qt::AlignTop, line);
            }
            m_y += lineHeight;
        }
        space(below);
    }

    // A heading kept on the page of what follows it (room for a few lines beneath).
    void heading(const QString &text)
    {
        const Style style{font(12, true), Accent};
        const qreal height = QFontMetricsF(style.font, &m_writer).lineSpacing();
        space(12);
        // Reserves room for the heading, the 4-point gap below it and three body lines, so a
        // heading is not left alone at the foot of a page. The 12-point gap added before it is
        // dropped when a new page opens, since the cursor resets to the body's top.
        ensure(height + pointsToPixels(4) + 3 * lineHeight(bodyStyle().font));
        paragraph(text, style, 0, 4);
    }

    // Label and value pairs side by side, pairsPerRow to a row, without rules.
    void fields(const QList<std::pair<QString, QString>> &pairs, int pairsPerRow)
    {
        const Style label{font(9, true), Muted};
        const Style value = bodyStyle();
        // Each pair takes an equal share of the width, and its label takes half of that share;
        // with two pairs per row, a label is a quarter of the body wide.
        const qreal pairWidth = m_body.width() / pairsPerRow;
        const qreal labelWidth = pairWidth * 0.5;
        const qreal padding = pixels(CellPaddingMm);
        for (qsizetype first = 0; first < pairs.size(); first += pairsPerRow) {
            QList<QStringList> labels, values;
            qreal height = 0;
            for (qsizetype i = first; i < std::min(pairs.size(), first + pairsPerRow); ++i) {
                labels << wrap(pairs[i].first, label.font, labelWidth - 2 * padding);
                values << wrap(pairs[i].second, value.font, pairWidth - labelWidth - 2 * padding);
                // A row is as tall as its tallest wrapped label or value.
                height = std::max({height, labels.last().size() * lineHeight(label.font),
                                   values.last().size() * lineHeight(value.font)});
            }
            height += 2 * padding;
            // A whole row of pairs moves to the next page together.
            ensure(height);
            for (qsizetype i = 0; i < labels.size(); ++i) {
                const qreal left = m_body.left() + i * pairWidth;
                drawLines(labels[i], label, QRectF(left, m_y, labelWidth, height));
                drawLines(values[i], value,
                          QRectF(left + labelWidth, m_y, pairWidth - labelWidth, height));
            }
            m_y += height;
        }
    }

    // A ruled table; when it runs on to the next page, its heading row comes again there.
    void table(const QList<Column> &columns, const QList<QStringList> &rows, Look look = Look::Grid)
    {
        QList<qreal> widths, lefts;
        qreal left = m_body.left();
        for (const Column &column : columns) {
            lefts << left;
            // With shares 14, 44, 14, 14 and 14 on a body 2000 pixels wide, the columns are 280,
            // 880, 280, 280 and 280 pixels, each starting where the last one ended.
            widths << m_body.width() * column.share / 100;
            left += widths.last();
        }
        QStringList titles;
        for (const Column &column : columns)
            titles << column.title;
        const Style headingStyle{font(8.5, true), Accent};
        const Style cellStyle = bodyStyle();
        const QColor headingFill = look == Look::Alert ? AlertFill : HeadingFill;
        const QColor stripe = look == Look::Alert ? AlertStripe : StripeFill;

        const Row heading = layoutRow(titles, headingStyle.font, widths);
        auto drawHeading = [&] {
            drawRow(heading, headingStyle, headingFill, lefts, widths);
            m_y += heading.height;
        };
        // The heading is started only where at least one single-line row fits below it.
        ensure(heading.height + lineHeight(cellStyle.font) + 2 * pixels(CellPaddingMm));
        drawHeading();
        int index = 0;
        for (const QStringList &cells : rows) {
            const Row row = layoutRow(cells, cellStyle.font, widths);
            // A row that would cross the body's foot moves to a new page, with the heading
            // repeated. Directly under a heading the row stays even if it overflows, so a row
            // taller than a page does not open empty pages one after another.
            if (m_y + row.height > m_body.bottom() && m_y > m_body.top() + heading.height) {
                newPage();
                drawHeading();
            }
            // Odd rows get the stripe and the first data row is unfilled; an invalid QColor means
            // no fill in drawRow.
            drawRow(row, cellStyle, index % 2 == 1 ? stripe : QColor(), lefts, widths);
            m_y += row.height;
            ++index;
        }
        space(4);
    }

    static Style bodyStyle() { return {font(9), Ink}; }

private:
    struct Row
    {
        QList<QStringList> cells; // the lines of each cell
        qreal height = 0;
    };

    // Measured on the writer, so heights come out in its pixels in both passes.
    qreal lineHeight(const QFont &of) const { return QFontMetricsF(of, &m_writer).lineSpacing(); }

    // Every cell is wrapped to its column width less padding on both sides. The row is as tall as
    // its longest cell, and never less than one line.
    Row layoutRow(const QStringList &cells, const QFont &of, const QList<qreal> &widths) const
    {
        Row row;
        const qreal padding = pixels(CellPaddingMm);
        qsizetype lines = 1;
        for (qsizetype i = 0; i < widths.size(); ++i) {
            // A missing cell reads as an empty string, so a short row still fills every column.
            row.cells << wrap(cells.value(i), of, widths[i] - 2 * padding);
            lines = std::max(lines, row.cells.last().size());
        }
        row.height = lines * lineHeight(of) + 2 * padding;
        return row;
    }

    void drawRow(const Row &row, const Style &style, const QColor &fill, const QList<qreal> &lefts,
                 const QList<qreal> &widths)
    {
        // In the counting pass only heights matter, and nothing is drawn.
        if (!m_painter)
            return;
        const qreal right = lefts.last() + widths.last();
        const QRectF area(lefts.first(), m_y, right - lefts.first(), row.height);
        if (fill.isValid())
            m_painter->fillRect(area, fill);
        // Draws rules along the top and bottom, at each column's left edge and at the right edge
        // of the last column; the text then goes over the fill.
        m_painter->setPen(QPen(Rule, pixels(RuleMm)));
        m_painter->drawLine(area.topLeft(), area.topRight());
        m_painter->drawLine(area.bottomLeft(), area.bottomRight());
        for (qsizetype i = 0; i < lefts.size(); ++i)
            m_painter->drawLine(QPointF(lefts[i], area.top()), QPointF(lefts[i], area.bottom()));
        m_painter->drawLine(area.topRight(), area.bottomRight());
        for (qsizetype i = 0; i < row.cells.size(); ++i)
            drawLines(row.cells[i], style, QRectF(lefts[i], m_y, widths[i], row.height));
    }

    // The lines of a cell from its top left corner, inside its padding.
    void drawLines(const QStringList &lines, const Style &style, const QRectF &cell)
    {
        if (!m_painter)
            return;
        const qreal padding = pixels(CellPaddingMm);
        const qreal height = lineHeight(style.font);
        m_painter->setFont(style.font);
        m_painter->setPen(style.color);
        qreal y = cell.top() + padding;
        for (const QString &line : lines) {
            m_painter->drawText(
                QRectF(cell.left() + padding, y, cell.width() - 2 * padding, height),
                Qt::AlignLeft | Qt::AlignTop, line);
            y += height;
        }
    }

    // The text in lines no wider than width: at its own line breaks, then at words, and inside
    // a word only when one word is wider than the line.
    QStringList wrap(const QString &text, const QFont &of, qreal width) const
    {
        const QFontMetricsF metrics(of, &m_writer);
        QStringList lines;
        for (const QString &paragraph : text.split(u'\n')) {
            // Text that fits is kept as one line without being laid out; an empty text yields one
            // empty line.
            if (metrics.horizontalAdvance(paragraph) <= width) {
                lines << paragraph;
                continue;
            }
            // The layout runs on the writer and breaks at word boundaries, or inside a word only
            // when that word alone overflows; each created line gets the full width.
            QTextLayout layout(paragraph, of, &m_writer);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                // Trimmed, so spaces at a word break do not show at a line's start or end.
                lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
        return lines;
    }

    // Room for height below the current line, or a new page.
    void ensure(qreal height)
    {
        // On a page where nothing has been placed yet, the cursor stays put, so content taller
        // than the body is drawn there rather than opening page after page.
        if (m_y + height > m_body.bottom() && m_y > m_body.top())
            newPage();
    }

    void newPage()
    {
        // The writer starts with a page of its own, so only the second and later pages call
        // newPage on it, and only while drawing.
        if (m_page > 0 && m_painter)
            m_writer.newPage();
        ++m_page;
        m_y = m_body.top();
        // The counting pass stops here; it needs only the page number and the reset cursor.
        if (!m_painter)
            return;
        if (m_page > 1)
            drawHeader();
        drawFooter();
    }

    void drawHeader()
    {
        const QFont small = font(8);
        m_painter->setFont(small);
        m_painter->setPen(Muted);
        const QRectF line(m_header.left(), m_header.top(), m_header.width(),
                          m_header.height() - pixels(3));
        m_painter->drawText(line, Qt::AlignLeft | Qt::AlignBottom,
                            m_report.title + QStringLiteral(" \u2014 handover report"));
        m_painter->drawText(line, Qt::AlignRight | Qt::AlignBottom, madeText(m_report));
        m_painter->setPen(QPen(Rule, pixels(RuleMm)));
        const qreal rule = line.bottom() + pixels(1);
        m_painter->drawLine(QPointF(m_header.left(), rule), QPointF(m_header.right(), rule));
    }

    void drawFooter()
    {
        const QFont small = font(8);
        m_painter->setFont(small);
        m_painter->setPen(QPen(Rule, pixels(RuleMm)));
        // The rule lies 3 mm below the body and the text 1 mm under it, down to the page's foot;
        // m_pages is the counting pass's total.
        const qreal rule = m_footer.top() + pixels(3);
        m_painter->drawLine(QPointF(m_footer.left(), rule), QPointF(m_footer.right(), rule));
        m_painter->setPen(Muted);
        const QRectF line(m_footer.left(), rule + pixels(1), m_footer.width(),
                          m_footer.bottom() - rule - pixels(1));
        m_painter->drawText(line, Qt::AlignLeft | Qt::AlignTop, m_part);
        m_painter->drawText(line, Qt::AlignRight | Qt::AlignTop,
                            QStringLiteral("Page %1 of %2").arg(m_page).arg(m_pages));
    }

public:
    static QString madeText(const Report &report)
    {
        // Shown to the minute, in the same form on the title page and in every header.
        return report.made.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }

private:
    QPdfWriter &m_writer;
    QPainter *m_painter; // none while the pages are counted
    const Report &m_report;
    int m_pages;
    int m_page = 0;
    qreal m_y = 0;
    QString m_part;
    QRectF m_body, m_header, m_footer;
};

void titlePage(Flow &flow, const Report &report)
{
    flow.startPart(QStringLiteral("Summary"));
    // The 40 points of space above push the title down the first page.
    flow.paragraph(QStringLiteral("HANDOVER REPORT"), {font(10, true), Muted}, 40, 6);
    flow.paragraph(report.title, {font(24, true), Accent}, 0, 4);
    flow.paragraph(QStringLiteral("The directory of the intercom installation as it stands on %1.")
                       .arg(Flow::madeText(report)),
                   {font(10), Muted}, 0, 16);

    flow.fields({{QStringLiteral("Made"), Flow::madeText(report)},
                 {QStringLiteral("Communities"), QString::number(report.communities.size())},
                 {QStringLiteral("Blocks"), QString::number(report.blocks.size())},
                 {QStringLiteral("Indoor phones"), QString::number(report.phoneCount())},
                 {QStringLiteral("Cards"), QString::number(report.cardCount())},
                 {QStringLiteral("Passwords"), report.withPasswords
                                                   ? QStringLiteral("listed with the indoor phones")
                                                   : QStringLiteral("not included")}},
                2);

    flow.heading(report.communities.size() == 1 ? QStringLiteral("Community")
                                                : QStringLiteral("Communities"));
    if (report.communities.isEmpty()) {
        flow.paragraph(QStringLiteral("No communities."), Flow::bodyStyle());
    } else {
        // Blocks are tallied under the first four characters of their Id in upper case, which is
        // the key each community's Id is looked up by below; a community without blocks shows
        // zeros.
        QHash<QString, std::array<int, 3>> counts; // blocks, phones, cards by community
        for (const Block &block : report.blocks) {
            auto &each = counts[block.row.Id.left(4).toUpper()];
            each[0] += 1;
            each[1] += int(block.phones.size());
            each[2] += int(block.cards.size());
        }
        QList<QStringList> rows;
        for (const NodeRow &community : report.communities) {
            const auto each = counts.value(community.Id.toUpper());
            rows << QStringList{community.Id, community.cn_name, QString::number(each[0]),
                                QString::number(each[1]), QString::number(each[2])};
        }
        flow.table({{QStringLiteral("Community"), 14},
                    {QStringLiteral("Name"), 44},
                    {QStringLiteral("Blocks"), 14},
                    {QStringLiteral("Indoor phones"), 14},
                    {QStringLiteral("Cards"), 14}},
                   rows);
    }

    flow.heading(QStringLiteral("Blocks and their door stations"));
    if (report.blocks.isEmpty()) {
        flow.paragraph(QStringLiteral("No blocks."), Flow::bodyStyle());
        // With no blocks, the summary ends here, and writeAll has no block parts to add.
        return;
    }
    QList<QStringList> rows;
    rows.reserve(report.blocks.size());
    for (const Block &block : report.blocks) {
        rows << QStringList{block.row.Id,
                            block.row.cn_name,
                            QString::number(block.phones.size()),
                            QString::number(block.cards.size()),
                            block.doorStationText(),
                            block.lastCheckText(),
                            block.outcomeText()};
    }
    flow.table({{QStringLiteral("Block"), 11},
                {QStringLiteral("Name"), 15},
                {QStringLiteral("Phones"), 9},
                {QStringLiteral("Cards"), 8},
                {QStringLiteral("Door station"), 16},
                {QStringLiteral("Last check"), 23},
                {QStringLiteral("Outcome"), 18}},
               rows);
}

void blockSection(Flow &flow, const Block &block, bool withPasswords)
{
    // Every block starts a new part and a new page, and its footer names the block as "name (Id)".
    flow.startPart(block.row.cn_name + QStringLiteral(" (") + block.row.Id + u')');
    flow.paragraph(block.row.cn_name, {font(18, true), Accent}, 0, 2);
    flow.paragraph(QStringLiteral("Block %1 of %2")
                       .arg(block.row.Id, block.communityName.isEmpty() ? block.row.Id.left(4)
                                                                        : block.communityName),
                   {font(10), Muted}, 0, 10);

    flow.fields({{QStringLiteral("Door-station number"), block.row.EquipNum},
                 {QStringLiteral("Door station"), block.doorStationText()},
                 {QStringLiteral("Floors above ground"), block.row.upfloor},
                 {QStringLiteral("Last check"), block.lastCheckText()},
                 {QStringLiteral("Floors below ground"), block.row.downfloor},
                 {QStringLiteral("Outcome"), block.outcomeText()},
                 {QStringLiteral("Indoor phones"), QString::number(block.phones.size())},
                 {QStringLiteral("Cards"), QString::number(block.cards.size())}},
                2);

    flow.heading(QStringLiteral("Indoor phones"));
    if (block.phones.isEmpty()) {
        flow.paragraph(QStringLiteral("No indoor phones."), Flow::bodyStyle());
    } else {
        QList<Column> columns = {{QStringLiteral("Room"), 12},  {QStringLiteral("Host name"), 28},
                                 {QStringLiteral("Floor"), 12}, {QStringLiteral("Distributor"), 15},
                                 {QStringLiteral("Port"), 11},  {QStringLiteral("Ring"), 11},
                                 {QStringLiteral("Cards"), 11}};
        // The password column goes in before Cards, at the same position as the extra cell added
        // to each row below; the narrower shares keep the total at 100.
        if (withPasswords) {
            columns = {{QStringLiteral("Room"), 11},     {QStringLiteral("Host name"), 21},
                       {QStringLiteral("Floor"), 9},     {QStringLiteral("Distributor"), 15},
                       {QStringLiteral("Port"), 9},      {QStringLiteral("Ring"), 9},
                       {QStringLiteral("Password"), 15}, {QStringLiteral("Cards"), 11}};
        }
        QList<QStringList> rows;
        rows.reserve(block.phones.size());
        for (const HandoverReport::Phone &phone : block.phones) {
            QStringList cells = {phone.room,        phone.hostName, phone.floor,
                                 phone.distributor, phone.port,     phone.ring};
            if (withPasswords)
                cells << phone.password;
            cells << QString::number(phone.cards);
            rows << cells;
        }
        flow.table(columns, rows);
    }

    flow.heading(QStringLiteral("Cards"));
    if (block.cards.isEmpty()) {
        flow.paragraph(QStringLiteral("No cards."), Flow::bodyStyle());
    } else {
        QList<QStringList> rows;
        rows.reserve(block.cards.size());
        for (const HandoverReport::Card &card : block.cards)
            rows << QStringList{card.number, card.room, card.floors};
        flow.table({{QStringLiteral("Card number"), 22},
                    {QStringLiteral("Room"), 24},
                    {QStringLiteral("Floors"), 54}},
                   rows);
    }

    // The tinted table appears only for a block whose last check kept differences.
    if (!block.differences.isEmpty()) {
        flow.heading(QStringLiteral("Differences found by the last check"));
        flow.paragraph(QStringLiteral("On %1 the door station was compared with the directory: %2.")
                           .arg(block.lastCheckText(), block.outcomeText()),
                       Flow::bodyStyle());
        QList<QStringList> rows;
        for (const HandoverReport::Difference &difference : block.differences)
            rows << QStringList{difference.room, difference.finding, difference.details};
        flow.table({{QStringLiteral("Room"), 14},
                    {QStringLiteral("Finding"), 16},
                    {QStringLiteral("What differed (directory / door station)"), 70}},
                   rows, Look::Alert);
    }
}

// Both passes take the same steps in the same order, which is what lets the page count of the
// first hold for the second.
void writeAll(Flow &flow, const Report &report)
{
    titlePage(flow, report);
    for (const Block &block : report.blocks)
        blockSection(flow, block, report.withPasswords);
}

} // namespace

Status write(const Report &report, const QString &file)
{
    // Native separators are used only in messages; the file is opened under the name as given.
    const QString shown = QDir::toNativeSeparators(file);
    QSaveFile out(file);
    // QSaveFile writes to a temporary file, so returning before commit discards it and leaves any
    // existing file as it was.
    if (!out.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("Cannot write %1: %2").arg(shown, out.errorString())};

    QPdfWriter writer(&out);
    writer.setResolution(Resolution);
    // A4 portrait with 16 mm margins at 300 dpi is set before either pass, so both passes measure
    // text on the same device.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                                     QPageLayout::Millimeter));
    writer.setTitle(report.title + QStringLiteral(" \u2014 handover report"));
    writer.setCreator(QStringLiteral("Intercom Tools"));

    // In the counting pass there is no painter and the page total is zero; only pages() is read
    // from it afterwards.
    Flow counting(writer, nullptr, report, 0);
    writeAll(counting, report);

    QPainter painter;
    if (!painter.begin(&writer))
        return Error{QStringLiteral("Cannot write %1.").arg(shown)};
    Flow drawing(writer, &painter, report, counting.pages());
    writeAll(drawing, report);
    if (!painter.end())
        return Error{QStringLiteral("Cannot write %1.").arg(shown)};
    // Only here does the finished file replace the target.
    if (!out.commit())
        return Error{QStringLiteral("Cannot write %1: %2").arg(shown, out.errorString())};
    return Status::success();
}

} // namespace ReportPdf
