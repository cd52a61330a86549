#pragma once

#include "closing/interfacedata.h"
#include "closing/interfacetransfer.h"

#include <QDialog>

class QComboBox;
class QPlainTextEdit;

namespace wj::ui {
class FlexGrid;
class SuiteQueryBuilder;
} // namespace wj::ui

namespace wj::closing {

// "数据筛选": the rows of the working table that meet a condition.
class Frmjkfilter : public QDialog
{
    Q_OBJECT

public:
    explicit Frmjkfilter(InterfaceData& data, QWidget* parent = nullptr);
    ui::SuiteQueryBuilder* Query1() const { return m_builder; }
    void Command1_Click();

private:
    InterfaceData& m_data;
    ui::SuiteQueryBuilder* m_builder = nullptr;
};

// "数据替换": one value into one column of every row that meets a condition.
class frmjkreplace : public QDialog
{
    Q_OBJECT

public:
    explicit frmjkreplace(InterfaceData& data, QWidget* parent = nullptr);
    ui::SuiteQueryBuilder* Query1() const { return m_builder; }
    QComboBox* Combo1() const { return m_columns; }
    QPlainTextEdit* Text1() const { return m_value; }
    void Command1_Click();

private:
    InterfaceData& m_data;
    ui::SuiteQueryBuilder* m_builder = nullptr;
    QComboBox* m_columns = nullptr;
    QPlainTextEdit* m_value = nullptr;
};

// "数据接口管理" with "数据文件审核表": the totals of a transfer, confirmed
// with 完成 (Accepted) or left with 取消.
class frmDataXH : public QDialog
{
    Q_OBJECT

public:
    frmDataXH(const TransferPlan& plan, std::function<void(frmDataXH&)> print, QWidget* parent = nullptr);
    ui::FlexGrid* msGrid() const { return m_grid; }

private:
    ui::FlexGrid* m_grid = nullptr;
};

} // namespace wj::closing
