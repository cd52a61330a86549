#include "testsupport/typing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace wj::test {

namespace {

QWidget* focusIn(QWidget* widget)
{
    QWidget* focus = widget->window()->focusWidget();
    return focus ? focus : widget;
}

} // namespace

void typeKeys(QWidget* widget, const QString& text)
{
    widget->setFocus();
    for (const QChar c : text) {
        QWidget* target = focusIn(widget);
        if (c.unicode() < 0x80)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void typeIntoCell(QAbstractItemView* view, const QModelIndex& cell, const QString& text)
{
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    typeKeys(view, text);
    QTest::keyClick(focusIn(view), Qt::Key_Enter);
    // The item delegates commit an edit ended by Enter through a queued call,
    // and a window may post its own follow-up to the commit: both are done, as
    // an event loop does them, before anything else is typed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void doubleClick(QWidget* widget, const QPoint& pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
}

void activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace wj::test
