#include "personnel/personfile.h"

#include "platform/core/log.h"
#include "platform/text/gbktext.h"
#include "shell/statustexts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QVarLengthArray>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCrLf = u"\r\n"_s;
const QString kEmpty = u"[空]"_s;

QString boolText(bool on)
{
    return on ? u"True"_s : u"False"_s;
}

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(u"yyyy-MM-dd"_s) : QString();
}

QString moveText(const QVariant& v)
{
    return v.isNull() ? QString() : QString::number(v.toInt());
}

QString personKey(QStringView number, QStringView name)
{
    return number.toString().toLower() + QChar(0x1f) + name;
}

// A field of the file as a text over the file's decoded buffer, not a copy of it: a line
// keeps most of its fields, and a copy each would cost more than judging them. The
// buffer outlives every write made of it; an empty field is the null text a split gives.
QString fieldText(QStringView field)
{
    return field.isEmpty() ? QString() : QString::fromRawData(field.data(), field.size());
}

// "True" as the export writes it.
bool isTrue(QStringView field)
{
    return field == u"True";
}

// The refusal of one line in the file's form.
QString refusal(const QString& name, const QString& check)
{
    return u"人员 '"_s + name + u"'的"_s + check + kCrLf + u"本人员无法导入"_s;
}

// A date of the file. The export's own form is read directly; anything else goes
// through the general forms, which give the same date for the export's form.
QDate fileDate(QStringView text)
{
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        const auto digits = [&](int from, int count) {
            int n = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                n = n * 10 + (c - u'0');
            }
            return n;
        };
        const int y = digits(0, 4);
        const int m = digits(5, 2);
        const int d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0) {
            const QDate date(y, m, d);
            if (date.isValid())
                return date;
        }
    }
    const QString whole = text.toString();
    for (const QString& form : {u"yyyy-MM-dd"_s, u"yyyy-M-d"_s, u"yyyy/M/d"_s, u"yyyy/MM/dd"_s}) {
        const QDate d = QDate::fromString(whole, form);
        if (d.isValid())
            return d;
    }
    return {};
}

// The person lists of the category as the line-by-line run would see them after
// the lines accepted so far. A person added by the file is kept as his write and
// becomes a full record only when a later line of the file names him again.
class Judge
{
public:
    Judge(const FileContext& context, FileReference ref)
        : m_context(context)
        , m_ref(std::move(ref))
    {
        m_monthCount = m_ref.monthPersons.size();
        m_seen.reserve(m_ref.persons.size());
        for (const auto& [number, name] : m_ref.persons) {
            m_seen.insert(personKey(number, name), Seen{.number = number});
            m_numbers.insert(number.toLower());
        }
        for (int i = 0; i < m_ref.monthPersons.size(); ++i) {
            const FilePerson& p = m_ref.monthPersons[i];
            Seen& seen = m_seen[personKey(p.number, p.name)];
            seen.month = i;
            // An update writes every entry and month row of the number and name; the
            // month persons list each pair of them, so one outside makes him foreign.
            if (!m_context.depts.contains(p.deptCode) || !m_context.depts.contains(p.monthDeptCode))
                seen.outside = true;
            if (seen.number.isEmpty())
                seen.number = p.number;
            countAccount(p, m_ref.banks.value(p.bankName).id, 1);
        }
        for (const QString& d : m_ref.leafDepartments)
            m_depts.insert(d);
    }

    void reserve(qsizetype lines)
    {
        m_writes.reserve(lines);
        m_added.reserve(lines);
        m_seen.reserve(m_seen.size() + lines);
        m_numbers.reserve(m_numbers.size() + lines);
    }

    QList<FileWrite> takeWrites() { return std::move(m_writes); }
    bool lastAdded() const { return m_writes.constLast().add; }

    // One line's fields: true when it asks for a write (appended to the writes), else a
    // refusal in *why (nothing to write and no refusal: an update without differences,
    // or a No).
    bool line(const QStringView* f, const PersonFile::Ask& ask, QString* why)
    {
        why->clear();
        FileWrite w;
        const QString name = fieldText(f[4]);
        const auto refuse = [&](const QString& check) {
            *why = refusal(name, check);
            return false;
        };
        w.transferred = isTrue(f[0]);
        w.stopped = isTrue(f[1]);
        if (f[2] != m_context.category)
            return refuse(u"工资类别与当前账套工资类别不一致！"_s);
        if (text::ansiLen(f[3]) != m_context.psnLen)
            return refuse(u"人员编号长度与当前系统设置长度("_s + QString::number(m_context.psnLen) + u")不符"_s);
        const int nameLen = text::ansiLen(name);
        if (nameLen < 1 || nameLen > 50)
            return refuse(u"人员姓名为空或数据超长！"_s);
        w.number = fieldText(f[3]);
        w.name = name;
        const QString key = personKey(w.number, w.name);
        const auto seen = m_seen.constFind(key);
        w.add = seen == m_seen.cend();
        const QString lowerNumber = w.add ? w.number.toLower() : QString();
        if (w.add && m_monthCount > 0 && m_numbers.contains(lowerNumber)) {
            *why = u"人员 '"_s + name + u"'的人员编号'"_s + w.number + u"'在本账套中已被有效人员使用"_s + kCrLf
                   + u"本人员无法导入"_s;
            return false;
        }
        const Seen listed = w.add ? Seen{} : *seen;
        // The person judged is written under his number as stored, whatever its letter case in the file.
        if (!w.add)
            w.number = listed.number;

        const QString dept = fieldText(f[5]);
        if (m_depts.isEmpty())
            return refuse(u" 请首先设置部门！ "_s);
        if (!m_depts.contains(dept))
            return refuse(u" 部门数据不合法！ "_s);
        if (!m_context.depts.contains(dept) || (listed.listed() && listed.outside))
            return refuse(u"此操作员没有访问此部门的权限！"_s);
        w.deptCode = dept;

        if (m_ref.grades.isEmpty())
            return refuse(u" 请首先设置人员类别！ "_s);
        const QString gradeName = fieldText(f[6]);
        const auto grade = m_ref.grades.constFind(gradeName);
        if (grade == m_ref.grades.cend())
            return refuse(u" 人员类别数据不合法！ "_s);
        w.gradeId = grade.value();

        w.account = fieldText(f[7]);
        int bankId = 0;
        if (!w.account.isEmpty()) {
            if (f[13].isEmpty())
                return refuse(u" 银行名称不可为空！ "_s);
            if (m_ref.bankRows == 0)
                return refuse(u" 请首先设置银行！ "_s);
            const auto bank = m_ref.banks.constFind(fieldText(f[13]));
            if (bank == m_ref.banks.cend())
                return refuse(u" 银行‘"_s + fieldText(f[13]) + u"’不存在，请先设置。 "_s);
            if (bank->fixedLength && text::ansiLen(w.account) > bank->length)
                return refuse(u" 帐号数据超长！ "_s);
            if (w.add && m_accounts.value({w.account, bank->id}) > 0)
                return refuse(u" 同一银行账号不允许相同！"_s);
            bankId = bank->id;
            w.bankId = bankId;
        } else {
            w.bankId = QVariant(QMetaType::fromType<int>());
        }

        if (!f[8].isEmpty()) {
            w.inTime = fileDate(f[8]);
            if (!w.inTime.isValid())
                return refuse(QString());
        }
        if (!f[9].isEmpty()) {
            w.outTime = fileDate(f[9]);
            if (!w.outTime.isValid())
                return refuse(QString());
            if (w.inTime.isValid() && w.outTime < w.inTime)
                return refuse(u" 工资停发时间不可小于调入时间！"_s);
        }
        if (text::ansiLen(f[10]) > 128)
            return refuse(u"备注数据超长！"_s);
        w.memo = fieldText(f[10]);
        w.foreign = isTrue(f[11]);
        w.taxed = isTrue(f[12]);
        if (!f[14].isEmpty()) {
            bool ok = false;
            const int move = f[14].toInt(&ok);
            if (!ok)
                return refuse(QString());
            if (move < 0 || move > 12)
                return refuse(u"调动或停发的月份数据不合法！"_s);
            w.psnMove = move;
        } else {
            w.psnMove = QVariant(QMetaType::fromType<int>());
        }
        const int extraCount = static_cast<int>(m_context.extraFields.size());
        w.extras.reserve(extraCount);
        for (int k = 0; k < extraCount; ++k) {
            const QStringView v = f[PersonFile::kFixedFields + k];
            if (text::ansiLen(v) > 200)
                return refuse(u"附加信息数据超长！"_s);
            w.extras << fieldText(v);
        }
        const QString bankName = w.account.isEmpty() ? QString() : fieldText(f[13]);

        if (w.add) {
            m_numbers.insert(lowerNumber);
            m_seen.insert(key, Seen{.added = int(m_writes.size()), .number = w.number});
            ++m_monthCount;
            if (!w.transferred && !w.account.isEmpty())
                m_accounts[{w.account, bankId}] += 1;
            append(std::move(w), {gradeName, bankName});
            return true;
        }

        if (!listed.listed()) {
            *why = u"人员编号："_s + w.number + u"，姓名："_s + w.name + u" 已被调出，不能导入。   "_s;
            return false;
        }
        FilePerson now;
        now.transferred = w.transferred;
        now.stopped = w.stopped;
        now.category = m_context.category;
        now.number = w.number;
        now.name = w.name;
        now.deptCode = w.deptCode;
        now.monthDeptCode = w.deptCode;
        now.gradeName = gradeName;
        now.account = w.account;
        now.inTime = w.inTime;
        now.outTime = w.outTime;
        now.memo = w.memo;
        now.foreign = w.foreign;
        now.taxed = w.taxed;
        now.bankName = bankName;
        now.psnMove = w.psnMove.isNull() ? QVariant() : w.psnMove;
        now.extras = w.extras;

        Seen& entry = m_seen[key];
        FilePerson& old = monthPerson(entry);
        const QString differences = differencesOf(old, now);
        if (differences.isEmpty())
            return false;
        const QString question = u"人员编号："_s + w.number + u"，姓名："_s + w.name
                                 + u" 在本账套当前工资类别中已经存在   "_s + kCrLf + u"变更字段如下所示:"_s + kCrLf
                                 + kCrLf + differences + kCrLf + u"是否覆盖?"_s;
        if (!ask(question))
            return false;
        countAccount(old, bankOf(entry, old), -1);
        entry.bankId = bankId;
        old = std::move(now);
        countAccount(old, bankId, 1);
        append(std::move(w), {});
        return true;
    }

private:
    // A person of the category: his month row among the month persons, or the write
    // that added him in this file, the bank his account counts under once a line
    // of the file has set it (-1: his bank's name says), and his number as stored.
    struct Seen
    {
        int month = -1;
        int added = -1;
        int bankId = -1;
        QString number;
        bool outside = false; // a row an update would write lies outside the operator's departments
        bool listed() const { return month >= 0 || added >= 0; }
    };
    struct AddedNames
    {
        QString gradeName;
        QString bankName;
    };

    // Every write with its names, so that a write's index finds its own names.
    void append(FileWrite&& w, AddedNames names)
    {
        m_writes.append(std::move(w));
        m_added.append(std::move(names));
    }

    int bankOf(const Seen& s, const FilePerson& p) const
    {
        return s.bankId >= 0 ? s.bankId : m_ref.banks.value(p.bankName).id;
    }

    // The full record of a listed person; one added by this file is made from his write.
    FilePerson& monthPerson(Seen& s)
    {
        if (s.added >= 0) {
            const FileWrite& w = m_writes[s.added];
            const AddedNames& names = m_added[s.added];
            FilePerson p;
            p.transferred = w.transferred;
            p.stopped = w.stopped;
            p.category = m_context.category;
            p.number = w.number;
            p.name = w.name;
            p.deptCode = w.deptCode;
            p.monthDeptCode = w.deptCode;
            p.gradeName = names.gradeName;
            p.account = w.account;
            p.inTime = w.inTime;
            p.outTime = w.outTime;
            p.memo = w.memo;
            p.foreign = w.foreign;
            p.taxed = w.taxed;
            p.bankName = names.bankName;
            p.psnMove = w.psnMove.isNull() ? QVariant() : w.psnMove;
            p.extras = w.extras;
            s.bankId = w.bankId.isNull() ? 0 : w.bankId.toInt();
            s.month = static_cast<int>(m_ref.monthPersons.size());
            s.added = -1;
            m_ref.monthPersons.append(std::move(p));
        }
        return m_ref.monthPersons[s.month];
    }

    QString differencesOf(const FilePerson& old, const FilePerson& now) const
    {
        QString out;
        const auto shown = [](const QString& t) { return t.isEmpty() ? kEmpty : t; };
        const auto compare = [&](const QString& label, const QString& was, const QString& is) {
            if (shown(was) != shown(is))
                out += label + u"原值="_s + shown(was) + u";    导入值="_s + shown(is) + kCrLf;
        };
        compare(u"调出标志:     "_s, boolText(old.transferred), boolText(now.transferred));
        compare(u"停发标志:     "_s, boolText(old.stopped), boolText(now.stopped));
        compare(u"部门编号:     "_s, old.deptCode, now.deptCode);
        compare(u"人员类别:     "_s, old.gradeName, now.gradeName);
        compare(u"帐号:         "_s, old.account, now.account);
        compare(u"调入时间:     "_s, dateText(old.inTime), dateText(now.inTime));
        compare(u"工资停发时间: "_s, dateText(old.outTime), dateText(now.outTime));
        compare(u"备注:         "_s, old.memo, now.memo);
        compare(u"是否外方:     "_s, boolText(old.foreign), boolText(now.foreign));
        compare(u"计税标志:     "_s, boolText(old.taxed), boolText(now.taxed));
        // A bank without an account is no bank on either side: the export keeps the name of a
        // person whose account is empty, and reading it back must not find a difference.
        compare(u"银行名称:     "_s, old.account.isEmpty() ? QString() : old.bankName, now.bankName);
        compare(u"首次发生调动或停发的月份:"_s, moveText(old.psnMove), moveText(now.psnMove));
        for (int k = 0; k < m_context.extraFields.size(); ++k)
            compare(u"字段附加信息"_s + QString::number(m_context.extraFields[k]) + u":  "_s, old.extras.value(k),
                    now.extras.value(k));
        return out;
    }

    // Active persons (not transferred out) holding an account with a bank.
    void countAccount(const FilePerson& p, int bankId, int delta)
    {
        if (p.transferred || p.account.isEmpty())
            return;
        m_accounts[{p.account, bankId}] += delta;
    }

    const FileContext& m_context;
    FileReference m_ref;
    qsizetype m_monthCount = 0; // month persons, those added by the file among them
    QHash<QString, Seen> m_seen;
    QSet<QString> m_numbers;
    QSet<QString> m_depts;
    QHash<QPair<QString, int>, int> m_accounts;
    QList<FileWrite> m_writes;
    QList<AddedNames> m_added; // in step with m_writes, meaningful for the added ones
};

} // namespace

PersonFile::PersonFile(PersonFileStore& store, FileContext context)
    : m_store(store)
    , m_context(std::move(context))
{}

FileScope PersonFile::scope() const
{
    return {m_context.category, m_context.accYear, m_context.month, m_context.period, m_context.extraFields};
}

QString PersonFile::fileValue(const QString& value)
{
    QString v = value;
    v.replace(u","_s, u"，"_s);
    v.remove(u'\r');
    v.remove(u'\n');
    return v;
}

QString PersonFile::exportLine(const FilePerson& p)
{
    QStringList f{boolText(p.transferred),
                  boolText(p.stopped),
                  p.category,
                  p.number,
                  p.name,
                  p.deptCode,
                  p.gradeName,
                  p.account,
                  dateText(p.inTime),
                  dateText(p.outTime),
                  p.memo,
                  boolText(p.foreign),
                  boolText(p.taxed),
                  p.bankName,
                  moveText(p.psnMove)};
    f += p.extras;
    for (QString& v : f)
        v = fileValue(v);
    return f.join(u',');
}

QDate PersonFile::readDate(const QString& text)
{
    return fileDate(text);
}

bool PersonFile::acceptedName(const QString& path)
{
    return path.endsWith(u"TXT"_s, Qt::CaseInsensitive) || path.endsWith(u"DAT"_s, Qt::CaseInsensitive);
}

QString PersonFile::reportText(const QList<ReportLine>& lines)
{
    QString out;
    for (const ReportLine& l : lines)
        out += QString::number(l.line) + u'\t' + QString(l.text).replace(u"\r\n"_s, u" "_s) + kCrLf;
    return out;
}

ExportOutcome PersonFile::exportTo(const QString& path, const Progress& progress)
{
    ExportOutcome out;
    const Result<QList<FilePerson>> persons = m_store.monthPersons(scope(), m_context.depts);
    if (!persons.ok()) {
        out.error = persons.error().text();
        return out;
    }
    const QList<FilePerson>& list = persons.value();
    if (list.isEmpty()) {
        out.kind = ExportOutcome::Kind::Empty;
        return out;
    }
    const int total = static_cast<int>(list.size());
    if (progress)
        progress(0, total);
    QString textOut = dateText(m_context.bizDate) + kCrLf;
    constexpr int kChunk = 2000;
    for (int i = 0; i < total; ++i) {
        textOut += exportLine(list[i]) + kCrLf;
        if (progress && ((i + 1) % kChunk == 0 || i + 1 == total))
            progress(i + 1, total);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text::toGbk(textOut)) < 0 || !file.commit()) {
        out.error = file.errorString();
        qCWarning(lcPersonnel) << "personnel export:" << out.error;
        return out;
    }
    out.kind = ExportOutcome::Kind::Written;
    out.count = total;
    return out;
}

ImportOutcome PersonFile::importFile(const QString& path, const Ask& askOverwrite, const Progress& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ImportOutcome out;
        out.text = file.errorString();
        qCWarning(lcPersonnel) << "personnel import:" << out.text;
        return out;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ImportOutcome out;
        out.text = file.errorString();
        return out;
    }
    return importBytes(path, bytes, askOverwrite, progress);
}

ImportOutcome PersonFile::importBytes(const QString& path, const QByteArray& bytes, const Ask& askOverwrite,
                                      const Progress& progress)
{
    ImportOutcome out;
    const auto refuse = [&](const QString& text) {
        out.kind = ImportOutcome::Kind::Refused;
        out.text = text;
        return out;
    };
    if (bytes.isEmpty())
        return refuse(u"文本文件 '"_s + path + u"' 内容为空，无法完成导入！"_s);

    // Every field of the file is a view of this one decoded text (see fieldText): it must
    // stay unchanged until the writes are done.
    const QString content = text::decodeTextFile(bytes);
    // Lines end in CR LF; a lone LF or CR ends one too, as a line reader would take it.
    QList<QStringView> lines;
    lines.reserve(content.size() / 64 + 1);
    const QStringView all(content);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(all.sliced(start, i - start));
        if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < all.size() || lines.isEmpty())
        lines.append(all.sliced(start));

    int dateLine = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) {
            dateLine = i;
            break;
        }
    if (dateLine < 0)
        return refuse(u"数据源格式不正确,无法完成导入！"_s);
    const QDate date = fileDate(lines[dateLine].trimmed());
    if (!date.isValid() || !m_context.periodOfDate || m_context.periodOfDate(date) != m_context.month)
        return refuse(u"数据源导出的会计月与当前账套登录会计月不一致,无法完成导入！"_s);

    const int total = static_cast<int>(lines.size());
    if (progress)
        progress(0, 2 * total);

    // Every line judged against the tables as read: the writes, and in `told`
    // the lines refused and the count of each kind.
    const int needed = fieldCount();
    const auto judgeLines = [&](const FileReference& ref, const Ask& ask, ImportOutcome& told,
                                const Progress& judged) -> QList<FileWrite> {
        Judge judge(m_context, ref);
        judge.reserve(total);
        constexpr int kChunk = 2000;
        QString why;
        QVarLengthArray<QStringView, 64> fields;
        for (int i = 0; i < total; ++i) {
            const QStringView line = lines[i].trimmed();
            if (!line.isEmpty() && i != dateLine) {
                fields.clear();
                for (qsizetype from = 0;;) {
                    const qsizetype comma = line.indexOf(u',', from);
                    fields.append(line.sliced(from, (comma < 0 ? line.size() : comma) - from));
                    if (comma < 0)
                        break;
                    from = comma + 1;
                }
                if (fields.size() < needed) {
                    told.report.append({i + 1, u"字段个数少于"_s + QString::number(needed) + u"个，本行无法导入"_s});
                } else {
                    for (int k = 0; k < needed; ++k)
                        fields[k] = fields[k].trimmed();
                    if (judge.line(fields.constData(), ask, &why)) {
                        (judge.lastAdded() ? told.added : told.updated) += 1;
                    } else if (!why.isEmpty()) {
                        told.report.append({i + 1, why});
                    }
                }
            }
            if (judged && ((i + 1) % kChunk == 0 || i + 1 == total))
                judged(i + 1, 2 * total);
        }
        return judge.takeWrites();
    };

    const Result<FileReference> ref = m_store.reference(scope());
    if (!ref.ok()) {
        out.text = shell::failureText(lcPersonnel(), ref.error(), u"personnel import"_s);
        return out;
    }
    // The operator's answers, by question, for the judgement made again below.
    QHash<QString, bool> answers;
    const QList<FileWrite> writes = judgeLines(
        ref.value(),
        [&](const QString& question) {
            const bool yes = askOverwrite(question);
            answers.insert(question, yes);
            return yes;
        },
        out, progress);

    // Judged again inside the write, once the month's marks are held, against
    // the tables as they are then, with the answers given: a person another
    // workstation added, deleted or moved while the questions were open makes
    // the import write nothing rather than what it decided before.
    const auto stillDecided = [&]() -> Result<bool> {
        const Result<FileReference> now = m_store.reference(scope());
        if (!now.ok())
            return now.error();
        bool unasked = false;
        ImportOutcome again;
        const QList<FileWrite> rewritten = judgeLines(
            now.value(),
            [&](const QString& question) {
                const auto answer = answers.constFind(question);
                unasked = unasked || answer == answers.cend();
                return answer != answers.cend() && answer.value();
            },
            again, {});
        return !unasked && rewritten == writes;
    };
    const Result<shell::MonthWritten> written = m_store.write(
        scope(), writes,
        [&](int done, int persons) {
            if (progress)
                progress(total + static_cast<int>(qint64(done) * total / qMax(1, persons)), 2 * total);
        },
        stillDecided);
    if (!written.ok()) {
        out.kind = ImportOutcome::Kind::Failed;
        out.text = shell::failureText(lcPersonnel(), written.error(), u"personnel import"_s);
        out.added = out.updated = 0;
        return out;
    }
    // Another workstation closed the month while the questions were asked.
    if (written->monthClosed) {
        out.kind = ImportOutcome::Kind::Refused;
        out.text = shell::monthAlreadyClosedText();
        out.added = out.updated = 0;
        return out;
    }
    if (progress)
        progress(2 * total, 2 * total);
    out.kind = ImportOutcome::Kind::Done;
    return out;
}

} // namespace wj::personnel
