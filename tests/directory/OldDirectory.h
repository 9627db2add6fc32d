#pragma once

// A directory as an older version of the program (or a hand edit) could leave it: rows written
// with plain SQL, past every rule the program now applies.

#include "core/store/DirectoryStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Block 00010001 has 18 floors above and 2 below. Its phones: 0101 Adams on 1/1 (sound);
// 0102 adams, on 1/1 too; 0103 with a host name, distributor, port, password, ring and floor
// that no door station takes; 0000, the room an empty field became; 0104 whose number is not
// the end of its Id; and a 13-digit Id from a five-digit room. Block 00010002 has 70 floors;
// block 00020001 has no community, phone 000100030101 no block, row 0009 no known kind. Cards:
// one sound, one of a phone that is gone, one with 11 digits, one whose floors are no hex.
inline void writeOldDirectory(const QString &file)
{
    {
        DirectoryStore store;
        QVERIFY(store.open(file).ok());
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old-directory");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        const QStringList statements = {
            "INSERT INTO Tusers VALUES ('0001','0001',0,'Green Park','Green "
            "Park',1,1,'6824',1,0,0)",
            "INSERT INTO Tusers VALUES ('00010001','0001',1,'Block A','Block A',1,1,'6824',1,18,2)",
            "INSERT INTO Tusers VALUES ('000100010101','0101',2,'0101','Adams',1,1,'6824',1,1,0)",
            "INSERT INTO Tusers VALUES ('000100010102','0102',2,'0102','adams',1,1,'6824',1,1,0)",
            "INSERT INTO Tusers VALUES ('000100010103','0103',2,'0103','-Ob''x 12',254,5,'12a''',"
            "7,70,0)",
            "INSERT INTO Tusers VALUES ('000100010000','0000',2,'0000','Zed',2,1,'6824',1,1,0)",
            "INSERT INTO Tusers VALUES ('000100010104','0105',2,'0105','Yves',2,2,'6824',1,1,0)",
            "INSERT INTO Tusers VALUES ('0001000110101','10101',2,'10101','Xena',2,3,'6824',1,1,0)",
            "INSERT INTO Tusers VALUES ('00010002','0002',1,'Block B','Block B',1,1,'6824',1,70,0)",
            "INSERT INTO Tusers VALUES ('00020001','0001',1,'Lost','Lost',1,1,'6824',1,10,0)",
            "INSERT INTO Tusers VALUES ('000100030101','0101',2,'0101','Wes',1,1,'6824',1,1,0)",
            "INSERT INTO Tusers VALUES ('0009','0009',5,'Odd','Odd',1,1,'6824',1,0,0)",
            "INSERT INTO Tcard VALUES ('0000000001','000100010101','000000000000000000')",
            "INSERT INTO Tcard VALUES ('0000000002','000100019999','000000000000000000')",
            "INSERT INTO Tcard VALUES ('12345678901','000100010101','000000000000000000')",
            "INSERT INTO Tcard VALUES ('0000000003','000100010101','XYZ')",
        };
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("old-directory");
}

// Every line the check gives for it, in order.
inline const QStringList OldDirectoryProblems = {
    "000100010000  room  0000  must not be 0",
    "000100010102  hostname  adams  is used by indoor phone 0101 of the block",
    "000100010102  port  1/1  is used by indoor phone 0101 of the block",
    "000100010103  hostname  -Ob'x 12  must begin with a letter",
    "000100010103  distributor  254  must be from 1 to 253",
    "000100010103  port  5  must be from 1 to 4",
    "000100010103  password  12a'  must have 4 digits",
    "000100010103  ring  7  must be from 1 to 3",
    "000100010103  floor  70  must be a floor of the block: -2 to -1 or 1 to 18",
    "000100010104  number  0105  must be 0104, the last four digits of the Id",
    "0001000110101  Id  0001000110101  must have 12 digits, the Id of an indoor phone",
    "00010002  up  70  must be from 0 to 64",
    "000100030101  Id  000100030101  lies under no block: there is no block 00010003",
    "00020001  Id  00020001  lies under no community: there is no community 0002",
    "0009  type  5  must be 0 (community), 1 (block) or 2 (indoor phone)",
    "000100019999  card  0000000002  belongs to no indoor phone: there is no indoor phone "
    "000100019999",
    "000100010101  card  12345678901  must have 10 digits and be at most 4294967295",
    "000100010101  lift  XYZ  must be 18 hexadecimal digits (card 0000000003)",
};
