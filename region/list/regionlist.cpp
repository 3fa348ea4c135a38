#include "region/list/regionlist.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace region {
namespace {

bool isCode(const QString &s)
{
    if (s.size() != regionCodeLength)
        return false;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("empty name");
    if (name.size() > maxRegionNameLength)
        return QStringLiteral("name longer than %1 characters").arg(maxRegionNameLength);
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar(0xfeff))
            return QStringLiteral("name contains control character U+%1")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    return {};
}

} // namespace

bool readRegionsCsv(const QString &path, QList<RegionRow> *rows, QString *error,
                    QStringList *warnings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot read: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("%1: cannot read: %2").arg(path, file.errorString());
        return false;
    }
    if (data.startsWith("\xef\xbb\xbf"))
        data.remove(0, 3);

    QHash<QString, int> firstLine;
    const QList<QByteArray> lines = data.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        auto fail = [&](const QString &message) {
            *error = QStringLiteral("%1:%2: %3").arg(path).arg(lineNo).arg(message);
            return false;
        };
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString line = decode(raw);
        if (decode.hasError())
            return fail(QStringLiteral("invalid UTF-8"));
        if (line.trimmed().isEmpty())
            continue;
        // A header is only allowed before the first region.
        if (rows->isEmpty() && line.trimmed() == u"code,name")
            continue;
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0)
            return fail(QStringLiteral("expected \"code,name\", found no comma"));
        if (line.indexOf(u',', comma + 1) >= 0)
            return fail(QStringLiteral("expected \"code,name\", found more than one comma"));
        const QString code = line.left(comma).trimmed();
        const QString name = line.mid(comma + 1).trimmed();
        if (!isCode(code))
            return fail(QStringLiteral("code \"%1\" is not six digits").arg(code));
        if (const QString problem = nameProblem(name); !problem.isEmpty())
            return fail(problem);
        if (const auto it = firstLine.constFind(code); it != firstLine.cend()) {
            if (warnings) {
                warnings->append(
                    QStringLiteral("%1:%2: duplicate code %3 (first on line %4); the lookup "
                                   "finds the first")
                        .arg(path)
                        .arg(lineNo)
                        .arg(code)
                        .arg(*it));
            }
        } else {
            firstLine.insert(code, lineNo);
        }
        rows->append({code, name});
    }
    return true;
}

} // namespace region
