#pragma once

#include "allocation/allocationstore.h"
#include "allocation/subjectcheck.h"
#include "platform/core/result.h"
#include "shell/gridtreehelpers.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::allocation {

// The payable subject a subject dialog edits: wages (cYFWj_code) or welfare (cYFFLF_code).
enum class PayableKind
{
    Wages,
    Welfare
};

// What tells the two subject dialogs apart.
struct PayableTexts
{
    QString windowName;
    QString caption;
    QString explanation;
    QString label;
    QString empty;
    QString tooLong;
    QString noData;
    int workingHeight = 0; // twips, while the progress bar shows
    int normalHeight = 0;
};
const PayableTexts& payableTexts(PayableKind kind);

// A body line of the detail grid, by the ids its allocation rows carry.
struct FundLine
{
    QString department;
    int personGrade = 0;
};

// One fund composition row: an item added to (plus) or taken off a type's total.
struct FundItemRow
{
    int typeId = 0;
    bool plus = true;
    AllocationItem item;
};

// The fund accrual's SQL: the payable subjects (WA_FT_KM), the chosen
// departments (WA_FTDept), the month's rows without a voucher and the fund
// composition (WA_FT_Sum).
class FundAccrualStore
{
public:
    explicit FundAccrualStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // The category's subject of the kind; empty without a row or a code.
    Result<QString> payableSubject(const QString& grade, PayableKind kind);
    // In one transaction: the credit subject of every line's rows of the month
    // and type that no voucher holds yet (cPZid Null or empty), then the code in
    // the category's WA_FT_KM row, made when missing. progress gets the lines done.
    Status storePayableSubject(const QString& grade, PayableKind kind, const QString& code,
                               const QList<FundLine>& lines, int month, int typeId,
                               const std::function<void(int done)>& progress);

    // The category's departments (WA_Dept with Department: cDepCode, cDepName,
    // iDepGrade) in code order; a failed read is a closed row set.
    db::SuiteRecordset categoryDepartments(const QString& grade);
    // The department codes of the category's WA_FTDept rows.
    Result<QSet<QString>> chosenDepartments(const QString& grade);
    // Replaces the category's WA_FTDept rows, in one transaction.
    Status replaceChosenDepartments(const QString& grade, const QStringList& codes);
    // Rows of the category and month that no voucher holds.
    Result<bool> unvoucheredRowsExist(const QString& grade, int month);
    Status removeUnvoucheredRows(const QString& grade, int month);

    // The category's WA_FT_Sum rows of its listed types with the item names, in
    // type order, plus items first, then by item id.
    Result<QList<FundItemRow>> composition(const QString& grade);
    // The category's number items (iSetWjItemStyle 0) in the category's item order.
    Result<QList<AllocationItem>> numberItems(const QString& grade);
    // Deletes the category's WA_FT_Sum rows and writes these, in one transaction.
    Status saveComposition(const QString& grade, const QList<FundItemRow>& rows);

private:
    db::SuiteDatabase& m_db;
};

// The subject dialogs' confirmation (frmaKMWj_f, frmaKMFLF_f).
class PayableSubjectSetting
{
public:
    enum class Outcome
    {
        Empty,      // the kind's empty message
        TooLong,    // 16 bytes or more: the kind's length message
        Unknown,    // the portal resolves nothing: refused without a message
        NotDetail,  // "所输科目必须是明细科目"
        Controlled, // "此科目为受控科目！"
        NoData,     // the kind's no-data message; the code is stored all the same
        Stored,     // the lines' rows and the category's row hold the code
        Failed,     // the database's reason: error()
    };

    PayableSubjectSetting(FundAccrualStore& store, PayableKind kind, QString grade)
        : m_store(store)
        , m_kind(kind)
        , m_grade(std::move(grade))
    {}

    // The box, the reference button and 确认 work only while the category's
    // last closed month is before the business month.
    static bool editable(int lastMonth, int businessMonth) { return lastMonth < businessMonth; }

    // The checks in order, then the writing; code() is the resolved code.
    Outcome confirm(const QString& typed, const SubjectLookup& lookup, const QList<FundLine>& lines,
                    int month, int typeId, const std::function<void(int done)>& progress = {});

    const QString& code() const { return m_code; }
    const Error& error() const { return m_error; }

private:
    FundAccrualStore& m_store;
    PayableKind m_kind;
    QString m_grade;
    QString m_code;
    Error m_error;
};

// "确认" of the fund accrual window (frmaMain_f).
class FundAccrual
{
public:
    enum class Outcome
    {
        NoDepartment, // "未选择部门。"
        Failed,       // the database's reason: error()
        ClosedYear,   // a login year before the category's last closed year: the detail window
        ClosedMonth,  // a closed month: the detail window without vouchers, read-only
        OpenMonth,    // the month after the last closed one: the detail window
        TooEarly,     // "月份超前！当前月没有工资数据。"
    };

    struct Context
    {
        QString grade;
        int accYear = 0;   // giAccYear
        int lastYear = 0;  // gGrade.iLastYear
        int lastMonth = 0; // gGrade.iLastMonth
    };

    // ask: "是否重算数据？", true for Yes.
    FundAccrual(FundAccrualStore& store, Context context, std::function<bool(const QString& question)> ask)
        : m_store(store)
        , m_context(std::move(context))
        , m_ask(std::move(ask))
    {}

    // "一月" … "十二月".
    static QStringList monthNames();

    // The ticked departments become the category's WA_FTDept rows and the
    // department choice; the month decides what opens.
    Outcome confirm(int month, const QList<shell::SelDept>& ticked);

    const shell::DeptChoice& choice() const { return m_choice; }
    const Error& error() const { return m_error; }

private:
    Outcome fail(const Error& error, const QString& doing);

    FundAccrualStore& m_store;
    Context m_context;
    std::function<bool(const QString&)> m_ask;
    shell::DeptChoice m_choice;
    Error m_error;
};

// The fund composition (FrmaZE_f): per allocation type the items that add up
// to its fund total or accrual base and those taken off, kept by type id.
class FundComposition
{
public:
    struct Entry
    {
        int typeId = 0;
        QString caption; // "应付工资总额" for 工资分摊, otherwise the name and "基数"
        bool payable = false;
    };

    FundComposition(AllocationStore& types, FundAccrualStore& store, QString grade)
        : m_types(types)
        , m_store(store)
        , m_grade(std::move(grade))
    {}

    // The types in list order and their items.
    Status load();
    // The types again (after the type list): the items of the types still
    // listed stay as chosen, those of a removed type go.
    Status reloadTypes();

    const QList<Entry>& entries() const { return m_entries; }
    // "经费总额 =" or "计提基数 =".
    static QString sumLabel(const Entry& entry);

    const QList<AllocationItem>& items(int typeId, bool plus) const;
    void setItems(int typeId, bool plus, QList<AllocationItem> items);
    bool contains(int typeId, bool plus, int itemId) const;

    // Rewrites the category's WA_FT_Sum from the listed types' items.
    Status save();

private:
    static qint64 key(int typeId, bool plus) { return qint64(typeId) * 2 + (plus ? 1 : 0); }

    AllocationStore& m_types;
    FundAccrualStore& m_store;
    QString m_grade;
    QList<Entry> m_entries;
    QHash<qint64, QList<AllocationItem>> m_items;
};

// The item picker (frmaXX_f) of one type's plus or minus items.
class FundItemChoice
{
public:
    // numberItems: the category's number items; those chosen already go right.
    FundItemChoice(FundComposition& composition, int typeId, bool plus,
                   const QList<AllocationItem>& numberItems);

    // "请选择相加项目：" or "请选择相减项目：".
    QString heading() const;
    const QList<AllocationItem>& available() const { return m_left; }
    const QList<AllocationItem>& chosen() const { return m_right; }

    // ">" and "<": the item at the index moves across; false for no item.
    bool choose(int index);
    bool unchoose(int index);
    // ">>" and "<<".
    void chooseAll();
    void unchooseAll();

    // "确认": the type's items of the side become the chosen ones, one by one.
    // An item that is already on the other side stops it and is answered; the
    // items stored before it stay.
    std::optional<AllocationItem> confirm();

private:
    FundComposition& m_composition;
    int m_typeId;
    bool m_plus;
    QList<AllocationItem> m_left;
    QList<AllocationItem> m_right;
};

} // namespace wj::allocation
