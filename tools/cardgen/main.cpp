// cardgen: draws the window's background card and the program icon.
//
//   cardgen [--font-file FILE]... OUTPUT_DIR
//
// Writes card.png, icon.png, quvexa.ico and the theme icons quvexa-SIZE.png
// into OUTPUT_DIR.
// Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen). The same
// generator with the same fonts writes the same bytes every time.

#include "artwork.h"
#include "icowriter.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <QSaveFile>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "cardgen: %s\n", qPrintable(message));
    return 1;
}

// Refuses to go on unless the CJK family is present, really is the font
// Qt picks, and has a glyph for every character on the card: a missing
// font would otherwise end up as empty boxes in a committed picture.
QString checkFont()
{
    const QString family = QString::fromLatin1(cardgen::kCjkFamily);
    if (!QFontDatabase::families().contains(family))
        return QStringLiteral("font family \"%1\" is not installed "
                              "(install the Noto CJK fonts or pass --font-file)")
            .arg(family);
    for (bool bold : {false, true}) {
        QFont f(family);
        f.setPixelSize(14);
        f.setBold(bold);
        f.setStyleStrategy(QFont::NoFontMerging);
        const QRawFont raw = QRawFont::fromFont(f);
        if (!raw.isValid() || raw.familyName() != family)
            return QStringLiteral("\"%1\" resolves to \"%2\"").arg(family, raw.familyName());
        for (QChar c : cardgen::cardCharacters()) {
            if (!raw.supportsCharacter(c))
                return QStringLiteral("\"%1\" has no glyph for U+%2")
                    .arg(family)
                    .arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return {};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

bool writePng(const QString &path, const QImage &img)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (!img.save(&f, "PNG"))
        return false;
    return f.commit();
}

double transparentShare(const QImage &indexed)
{
    int clear = 0;
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            clear += qAlpha(indexed.pixel(x, y)) == 0;
    return double(clear) / (indexed.width() * indexed.height());
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString outDir;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--font-file") && i + 1 < args.size()) {
            if (QFontDatabase::addApplicationFont(args[++i]) < 0)
                return fail(QStringLiteral("cannot load font file %1").arg(args[i]));
        } else if (outDir.isEmpty() && !args[i].startsWith(QLatin1Char('-'))) {
            outDir = args[i];
        } else {
            return fail(QStringLiteral("usage: cardgen [--font-file FILE]... OUTPUT_DIR"));
        }
    }
    if (outDir.isEmpty())
        return fail(QStringLiteral("usage: cardgen [--font-file FILE]... OUTPUT_DIR"));

    if (const QString problem = checkFont(); !problem.isEmpty())
        return fail(problem);

    const QDir dir(outDir);
    if (!dir.exists() && !QDir().mkpath(outDir))
        return fail(QStringLiteral("cannot create %1").arg(outDir));

    const QImage card = cardgen::drawCard();
    if (card.isNull())
        return fail(QStringLiteral("a card text does not fit its box"));
    if (!writePng(dir.filePath(QStringLiteral("card.png")), card))
        return fail(QStringLiteral("cannot write card.png"));

    // 32 px is the window and program icon; 16 and 48 let the shell pick a
    // sharper picture for small and large views.
    const QImage icon32 = cardgen::toPaletteWithMask(cardgen::drawIcon(32));
    const QImage icon16 = cardgen::toPaletteWithMask(cardgen::drawIcon(16));
    const QImage icon48 = cardgen::toPaletteWithMask(cardgen::drawIcon(48));
    if (!writePng(dir.filePath(QStringLiteral("icon.png")), icon32))
        return fail(QStringLiteral("cannot write icon.png"));

    // The freedesktop theme sizes, antialiased with soft edges: the desktop
    // picks the nearest one for menus, docks and software centres.
    for (int size : cardgen::kThemeIconSizes) {
        QImage themed = cardgen::drawIcon(size).convertToFormat(QImage::Format_ARGB32);
        themed.setDotsPerMeterX(3780);
        themed.setDotsPerMeterY(3780);
        const QString name = QStringLiteral("quvexa-%1.png").arg(size);
        if (!writePng(dir.filePath(name), themed))
            return fail(QStringLiteral("cannot write %1").arg(name));
    }

    const QByteArray ico = cardgen::writeIco({icon32, icon16, icon48});
    if (ico.isEmpty() || !writeFile(dir.filePath(QStringLiteral("quvexa.ico")), ico))
        return fail(QStringLiteral("cannot write quvexa.ico"));

    std::printf("cardgen: wrote card.png, icon.png, quvexa-SIZE.png, quvexa.ico; "
                "icon %.1f%% transparent\n",
                100.0 * transparentShare(icon32));
    return 0;
}
