#pragma once

// Statements run on a database file through a connection of the test's own, as another program
// (or a damaged disk) would change the file beneath the tool.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

inline void execOnFile(const QString &file, const QStringList &statements)
{
    static int serial = 0;
    const QString name = QStringLiteral("test-raw-%1").arg(++serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
