/*
 * Supplies the parts that tax windows share: toolbar pictures, the button bar and the preparer box
 * with its key check. The box cleans its text through ReportCellEditor::cleanText, and the owner's
 * event filter can call preparerKeyDropped to stop keys once it is full.
 */
#include "tax/ui/reportparts.h"

#include "shell/texthelpers.h"
#include "tax/ui/reportcelleditor.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

namespace {
// Used by both the cleaning and the key check, so the two agree on when the box is full.
constexpr int kPreparerBytes = 8;
}

QIcon taxPicture(const QString& number, QStyle* style)
{
    const QIcon icon(u":/tax/"_s + number + u".png"_s);
    return icon.isNull() ? style->standardIcon(QStyle::SP_FileIcon) : icon;
}

QToolBar* addButtonBar(QWidget* owner, std::span<const ReportButton> buttons,
                       QHash<QString, QAction*>& actions)
{
    auto* toolbar = new QToolBar(owner);
    toolbar->setObjectName(u"Toolbar1"_s);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ReportButton& b : buttons) {
        // The key is tested first, so a separator's caption and picture are not read and may be
        // null.
        if (!b.key) {
            toolbar->addSeparator();
            continue;
        }
        QAction* a = toolbar->addAction(taxPicture(QString::fromUtf16(b.picture), owner->style()),
                                        QString::fromUtf16(b.caption));
        a->setObjectName(QString::fromUtf16(b.key));
        // Keys should be unique within a bar: a repeated one would replace the earlier action in
        // the hash.
        actions.insert(a->objectName(), a);
    }
    return toolbar;
}

QLineEdit* addPreparerBox(QWidget* strip, QObject* filter)
{
    auto* footer = new QHBoxLayout(strip);
    footer->setContentsMargins(6, 2, 6, 2);
    footer->addWidget(new QLabel(u"制单："_s, strip));
    auto* box = new QLineEdit(strip);
    box->setObjectName(u"txtZD"_s);
    box->setMaximumWidth(120);
    box->installEventFilter(filter);
    const auto clean = [box] {
        ReportCellEditor::cleanText(box, kPreparerBytes);
    };
    QObject::connect(box, &QLineEdit::textEdited, box, clean);
    // textEdited does not report a text set by code, so the box is cleaned again when editing
    // ends.
    QObject::connect(box, &QLineEdit::editingFinished, box, clean);
    footer->addWidget(box);
    footer->addStretch(1);
    return box;
}

bool preparerKeyDropped(QLineEdit* box, QKeyEvent* key)
{
    const QString typed = key->text();
    // With 7 bytes in the box a two-byte character passes, as 7 < 8, and the cleaning cuts the
    // result to 8 bytes. A selection also lets the key pass, since it replaces text.
    if (typed.isEmpty() || !typed.at(0).isPrint() || box->hasSelectedText() ||
        shell::AnsiLen(box->text()) < kPreparerBytes)
        return false;
    QApplication::beep();
    box->setText(shell::AnsiLeft(box->text(), kPreparerBytes));
    return true;
}

} // namespace wj::tax
