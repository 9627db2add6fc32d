#pragma once

// Texts in the order people read them: the runs of digits within them by their value (A2
// before A10, 0102 with 102), everything else without regard to case.

#include <QString>
#include <QStringView>

inline int naturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype iEnd = i, jEnd = j;
            while (iEnd < a.size() && a[iEnd].isDigit())
                ++iEnd;
            while (jEnd < b.size() && b[jEnd].isDigit())
                ++jEnd;
            // Leading zeros say nothing of the value; the longer number is the larger.
            QStringView x = a.mid(i, iEnd - i), y = b.mid(j, jEnd - j);
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int digits = x.compare(y); digits != 0)
                return digits < 0 ? -1 : 1;
            i = iEnd;
            j = jEnd;
            continue;
        }
        const int letter = QStringView(a.mid(i, 1)).compare(b.mid(j, 1), Qt::CaseInsensitive);
        if (letter != 0)
            return letter < 0 ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}
