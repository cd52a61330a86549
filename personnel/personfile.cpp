#include "personnel/personfile.h"

#include "platform/core/log.h"
#include "platform/text/gbktext.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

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

QString personKey(const QString& number, const QString& name)
{
    return number.toLower() + QChar(0x1f) + name;
}

QString accountKey(const QString& account, int bankId)
{
    return account + QChar(0x1f) + QString::number(bankId);
}

// The refusal of one line in the file's form.
QString refusal(const QString& name, const QString& check)
{
    return u"人员 '"_s + name + u"'的"_s + check + kCrLf + u"本人员无法导入"_s;
}

// The person lists of the category as the line-by-line run would see them after
// the lines accepted so far.
class Judge
{
public:
    Judge(const FileContext& context, FileReference ref)
        : m_context(context)
        , m_ref(std::move(ref))
    {
        for (int i = 0; i < m_ref.monthPersons.size(); ++i) {
            const FilePerson& p = m_ref.monthPersons[i];
            m_month.insert(personKey(p.number, p.name), i);
            countAccount(p, 1);
        }
        for (const auto& [number, name] : m_ref.persons) {
            m_persons.insert(personKey(number, name));
            m_numbers.insert(number.toLower());
        }
        for (const QString& d : m_ref.leafDepartments)
            m_depts.insert(d);
    }

    // One line's fields: the write it asks for, or a refusal in *why (nothing to
    // write and no refusal: an update without differences, or a No).
    std::optional<FileWrite> line(const QStringList& f, const PersonFile::Ask& ask, QString* why)
    {
        why->clear();
        FileWrite w;
        const QString name = f[4];
        const auto refuse = [&](const QString& check) {
            *why = refusal(name, check);
            return std::nullopt;
        };
        w.transferred = f[0] == u"True"_s;
        w.stopped = f[1] == u"True"_s;
        if (f[2] != m_context.category)
            return refuse(u"工资类别与当前账套工资类别不一致！"_s);
        if (text::ansiLen(f[3]) != m_context.psnLen)
            return refuse(u"人员编号长度与当前系统设置长度("_s + QString::number(m_context.psnLen) + u")不符"_s);
        const int nameLen = text::ansiLen(name);
        if (nameLen < 1 || nameLen > 50)
            return refuse(u"人员姓名为空或数据超长！"_s);
        w.number = f[3];
        w.name = name;
        const QString key = personKey(w.number, w.name);
        w.add = !m_persons.contains(key);
        if (w.add && !m_ref.monthPersons.isEmpty() && m_numbers.contains(w.number.toLower())) {
            *why = u"人员 '"_s + name + u"'的人员编号'"_s + w.number + u"'在本账套中已被有效人员使用"_s + kCrLf
                   + u"本人员无法导入"_s;
            return std::nullopt;
        }
        const int listed = m_month.value(key, -1);

        if (m_depts.isEmpty())
            return refuse(u" 请首先设置部门！ "_s);
        if (!m_depts.contains(f[5]))
            return refuse(u" 部门数据不合法！ "_s);
        if (!m_context.depts.contains(f[5])
            || (listed >= 0 && !m_context.depts.contains(m_ref.monthPersons[listed].monthDeptCode)))
            return refuse(u"此操作员没有访问此部门的权限！"_s);
        w.deptCode = f[5];

        if (m_ref.grades.isEmpty())
            return refuse(u" 请首先设置人员类别！ "_s);
        if (!m_ref.grades.contains(f[6]))
            return refuse(u" 人员类别数据不合法！ "_s);
        w.gradeId = m_ref.grades.value(f[6]);

        w.account = f[7];
        if (!w.account.isEmpty()) {
            if (f[13].isEmpty())
                return refuse(u" 银行名称不可为空！ "_s);
            if (m_ref.bankRows == 0)
                return refuse(u" 请首先设置银行！ "_s);
            if (!m_ref.banks.contains(f[13]))
                return refuse(u" 银行‘"_s + f[13] + u"’不存在，请先设置。 "_s);
            const FileBank bank = m_ref.banks.value(f[13]);
            if (bank.fixedLength && text::ansiLen(w.account) > bank.length)
                return refuse(u" 帐号数据超长！ "_s);
            if (w.add && m_accounts.value(accountKey(w.account, bank.id)) > 0)
                return refuse(u" 同一银行账号不允许相同！"_s);
            w.bankId = bank.id;
        } else {
            w.bankId = QVariant(QMetaType::fromType<int>());
        }

        if (!f[8].isEmpty()) {
            w.inTime = PersonFile::readDate(f[8]);
            if (!w.inTime.isValid())
                return refuse(QString());
        }
        if (!f[9].isEmpty()) {
            w.outTime = PersonFile::readDate(f[9]);
            if (!w.outTime.isValid())
                return refuse(QString());
            if (w.inTime.isValid() && w.outTime < w.inTime)
                return refuse(u" 工资停发时间不可小于调入时间！"_s);
        }
        if (text::ansiLen(f[10]) > 128)
            return refuse(u"备注数据超长！"_s);
        w.memo = f[10];
        w.foreign = f[11] == u"True"_s;
        w.taxed = f[12] == u"True"_s;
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
        for (int k = 0; k < extraCount; ++k) {
            const QString& v = f[PersonFile::kFixedFields + k];
            if (text::ansiLen(v) > 200)
                return refuse(u"附加信息数据超长！"_s);
            w.extras << v;
        }

        FilePerson now;
        now.transferred = w.transferred;
        now.stopped = w.stopped;
        now.category = m_context.category;
        now.number = w.number;
        now.name = w.name;
        now.deptCode = w.deptCode;
        now.monthDeptCode = w.deptCode;
        now.gradeName = f[6];
        now.account = w.account;
        now.inTime = w.inTime;
        now.outTime = w.outTime;
        now.memo = w.memo;
        now.foreign = w.foreign;
        now.taxed = w.taxed;
        now.bankName = w.account.isEmpty() ? QString() : f[13];
        now.psnMove = w.psnMove.isNull() ? QVariant() : w.psnMove;
        now.extras = w.extras;

        if (w.add) {
            m_persons.insert(key);
            m_numbers.insert(w.number.toLower());
            m_month.insert(key, static_cast<int>(m_ref.monthPersons.size()));
            m_bankIds.insert(key, w.bankId.isNull() ? 0 : w.bankId.toInt());
            countAccount(now, 1);
            m_ref.monthPersons.append(std::move(now));
            return w;
        }

        if (listed < 0) {
            *why = u"人员编号："_s + w.number + u"，姓名："_s + w.name + u" 已被调出，不能导入。   "_s;
            return std::nullopt;
        }
        FilePerson& old = m_ref.monthPersons[listed];
        const QString differences = differencesOf(old, now);
        if (differences.isEmpty())
            return std::nullopt;
        const QString question = u"人员编号："_s + w.number + u"，姓名："_s + w.name
                                 + u" 在本账套当前工资类别中已经存在   "_s + kCrLf + u"变更字段如下所示:"_s + kCrLf
                                 + kCrLf + differences + kCrLf + u"是否覆盖?"_s;
        if (!ask(question))
            return std::nullopt;
        countAccount(old, -1);
        m_bankIds.insert(key, w.bankId.isNull() ? 0 : w.bankId.toInt());
        old = now;
        countAccount(old, 1);
        return w;
    }

private:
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
    void countAccount(const FilePerson& p, int delta)
    {
        if (p.transferred || p.account.isEmpty())
            return;
        const int bankId = m_bankIds.contains(personKey(p.number, p.name))
                               ? m_bankIds.value(personKey(p.number, p.name))
                               : m_ref.banks.value(p.bankName).id;
        m_accounts[accountKey(p.account, bankId)] += delta;
    }

    const FileContext& m_context;
    FileReference m_ref;
    QHash<QString, int> m_month;
    QSet<QString> m_persons;
    QSet<QString> m_numbers;
    QSet<QString> m_depts;
    QHash<QString, int> m_accounts;
    QHash<QString, int> m_bankIds; // banks of lines accepted in this file, by person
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
    for (const QString& form : {u"yyyy-MM-dd"_s, u"yyyy-M-d"_s, u"yyyy/M/d"_s, u"yyyy/MM/dd"_s}) {
        const QDate d = QDate::fromString(text, form);
        if (d.isValid())
            return d;
    }
    return {};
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

    QString content = text::decodeTextFile(bytes);
    // Lines end in CR LF; a lone LF or CR ends one too, as a line reader would take it.
    content.replace(u"\r\n"_s, u"\n"_s);
    content.replace(u'\r', u'\n');
    QStringList lines = content.split(u'\n');
    if (content.endsWith(u'\n'))
        lines.removeLast();

    int dateLine = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) {
            dateLine = i;
            break;
        }
    if (dateLine < 0)
        return refuse(u"数据源格式不正确,无法完成导入！"_s);
    const QDate date = readDate(lines[dateLine].trimmed());
    if (!date.isValid() || !m_context.periodOfDate || m_context.periodOfDate(date) != m_context.month)
        return refuse(u"数据源导出的会计月与当前账套登录会计月不一致,无法完成导入！"_s);

    const int total = static_cast<int>(lines.size());
    if (progress)
        progress(0, 2 * total);

    const Result<FileReference> ref = m_store.reference(scope());
    if (!ref.ok()) {
        out.text = ref.error().text();
        return out;
    }
    Judge judge(m_context, ref.value());
    QList<FileWrite> writes;
    writes.reserve(total);
    const int needed = fieldCount();
    constexpr int kChunk = 2000;
    QString why;
    for (int i = 0; i < total; ++i) {
        const QString line = lines[i].trimmed();
        if (!line.isEmpty() && i != dateLine) {
            QStringList fields = line.split(u',');
            if (fields.size() < needed) {
                out.report.append({i + 1, u"字段个数少于"_s + QString::number(needed) + u"个，本行无法导入"_s});
            } else {
                fields.resize(needed);
                for (QString& f : fields)
                    f = f.trimmed();
                if (std::optional<FileWrite> w = judge.line(fields, askOverwrite, &why)) {
                    (w->add ? out.added : out.updated) += 1;
                    writes.append(std::move(*w));
                } else if (!why.isEmpty()) {
                    out.report.append({i + 1, why});
                }
            }
        }
        if (progress && ((i + 1) % kChunk == 0 || i + 1 == total))
            progress(i + 1, 2 * total);
    }

    const int writeCount = static_cast<int>(writes.size());
    const Status written = m_store.write(scope(), writes, [&](int done, int) {
        if (progress)
            progress(total + static_cast<int>(qint64(done) * total / qMax(1, writeCount)), 2 * total);
    });
    if (!written.ok()) {
        out.kind = ImportOutcome::Kind::Failed;
        out.text = written.error().text();
        out.added = out.updated = 0;
        return out;
    }
    if (progress)
        progress(2 * total, 2 * total);
    out.kind = ImportOutcome::Kind::Done;
    return out;
}

} // namespace wj::personnel
