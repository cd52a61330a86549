#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace wj::closing {

// The five kinds of source file of a data interface (WA_JKSet.iFileType).
enum class SourceKind
{
    FixedWidth = 1,
    Delimited = 2,
    DBase = 3,
    Access = 4,
    Spreadsheet = 5,
};

// Whether the kind is read by the reader program (a database or a
// spreadsheet) rather than as text in the module.
inline bool readsThroughProgram(SourceKind kind)
{
    return kind == SourceKind::DBase || kind == SourceKind::Access || kind == SourceKind::Spreadsheet;
}

// A payroll item as the interface sees it.
struct InterfaceItem
{
    int id = 0;
    QString name;
    int style = 0; // 0 number, 1 text
    int length = 0;
    int decimals = 0;

    bool isNumber() const { return style == 0; }
};

// One column of an interface (a WA_JKItemSet row); row 1 is the key.
struct InterfaceColumn
{
    int number = 0;       // iNumber
    int start = 0;        // fixed width: first byte, from 1
    int length = 0;       // fixed width: bytes
    std::optional<int> decimals; // fixed width: implied or shown decimals
    int strNum = 0;       // delimited: field position, from 1
    QString fieldName;    // dBase, Access, spreadsheet: the source field
    QString tableName;    // Access: the source table
    QString itemName;     // 人员编号, 人员姓名 or an item of the category
    int itemId = 0;       // 0 for 人员编号 and 人员姓名

    bool operator==(const InterfaceColumn&) const = default;
};

// The key names that are not payroll items.
inline const QString& personNumberKey()
{
    static const QString k = QStringLiteral("人员编号");
    return k;
}
inline const QString& personNameKey()
{
    static const QString k = QStringLiteral("人员姓名");
    return k;
}
inline bool isPersonKey(const QString& name)
{
    return name == personNumberKey() || name == personNameKey();
}

// The text-format settings of a text interface (WA_JKSet's flags and lists).
struct TextFormat
{
    bool bDot = false;
    bool bFGQW = false;
    bool bcBWF = false;
    int icBWF = 0;
    bool biBWF = false;
    int iiBWF = 0;
    bool bFGF = false;
    int iFGF = 0;
    bool bKF = false;
    int iKF = 0;

    bool operator==(const TextFormat&) const = default;
};

// One interface: a WA_JKSet row and its columns in iNumber order.
struct InterfaceDef
{
    QString grade;
    QString id; // decimal text; empty while a new one is defined
    QString name;
    QString keyName;
    int keyNum = 0;
    QString fileName;
    SourceKind kind = SourceKind::FixedWidth;
    TextFormat format;
    QDateTime dataIn;
    QDateTime dataOut;
    QString operatorName;
    QList<InterfaceColumn> columns;

    // The key is a payroll item: it has its own F_ column, the first one.
    bool itemKey() const { return !isPersonKey(keyName); }
    // The columns that feed payroll items: all but a 人员编号 or 人员姓名 key.
    QList<InterfaceColumn> itemColumns() const
    {
        if (!columns.isEmpty() && isPersonKey(columns.first().itemName))
            return columns.mid(1);
        return columns;
    }
    // The Access table, taken from the first column.
    QString tableName() const { return columns.isEmpty() ? QString() : columns.first().tableName; }
};

} // namespace wj::closing
