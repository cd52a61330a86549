/*
 * Shows the report lines of an import in a read-only two-column grid and can write the same lines
 * to a text file. The constructor fills the grid once from the list, while saveList works from the
 * copy in m_lines and not from the cells.
 */
#include "personnel/ui/frmimportreport.h"

#include "platform/text/gbktext.h"
#include "platform/ui/messageservice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

frmImportReport::frmImportReport(const QList<ReportLine>& lines, QWidget* parent)
    : QDialog(parent)
    , m_lines(lines)
{
    setObjectName(u"frmImportReport"_s);
    setWindowTitle(u"人员档案导入"_s);
    resize(640, 360);
    m_grid = new QTableWidget(static_cast<int>(lines.size()), 2, this);
    m_grid->setObjectName(u"grdReport"_s);
    m_grid->setHorizontalHeaderLabels({u"行号"_s, u"说明"_s});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setWordWrap(true);
    for (int i = 0; i < lines.size(); ++i) {
        auto* number = new QTableWidgetItem(QString::number(lines[i].line));
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(i, 0, number);
        // Only the cell's copy gets plain line feeds; m_lines keeps the text as it came for
        // saveList.
        m_grid->setItem(i, 1, new QTableWidgetItem(QString(lines[i].text).replace(u"\r\n"_s, u"\n"_s)));
    }
    m_grid->setColumnWidth(0, 60);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Row heights depend on how the texts wrap, so they are computed after the cells and column
    // widths are set.
    m_grid->resizeRowsToContents();

    m_save = new QPushButton(u"保存"_s, this);
    m_save->setObjectName(u"cmdSave"_s);
    auto* close = new QPushButton(u"关闭"_s, this);
    close->setObjectName(u"cmdClose"_s);
    close->setDefault(true);
    // Saving leaves the dialog open, so the list can be saved again under another name.
    connect(m_save, &QPushButton::clicked, this, [this] { saveList(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
}

bool frmImportReport::saveList()
{
    const QString path = MessageService::current().saveFileName(u"人员档案导入"_s, {}, u"TXT(文本文件) (*.TXT *.txt)"_s);
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit. A failure in open or write skips the commit,
    // so a file already there keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(text::toGbk(PersonFile::reportText(m_lines))) < 0
        || !file.commit()) {
        MessageService::current().message(file.errorString(), MessageService::Icon::Information, u"人员档案导入"_s);
        return false;
    }
    return true;
}

} // namespace wj::personnel
