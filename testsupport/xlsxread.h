#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace wj::test {

// One entry of a zip archive (an .xlsx or .docx part); empty when missing.
QByteArray zipEntry(const QString& path, const char* entry);

// The cells of an .xlsx's first sheet by reference ("B2"): "s:" text, "n:" number, "b:" truth.
struct Sheet
{
    QString name; // the first sheet's name
    QHash<QString, QString> cells;
    QStringList merges;
};

Sheet readXlsx(const QString& path);

} // namespace wj::test
