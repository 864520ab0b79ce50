// The help pages shipped beside the program: well-formed, self-contained, every relative link and anchor resolves.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Per-page facts gathered by ReadPage; ids answer fragment links, and links feed both the per-link
// checks and the reachability walk.
struct Page {
    // Each id attribute value of any element; a repeated id is stored once.
    QSet<QString> ids;
    QList<QString> links; // href and src values, in document order
    bool hasScript = false;
    bool declaresUtf8 = false;
};

// The "Aide" folder beside the running executable, so the pages must sit next to the test binary.
QString HelpFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Aide"));
}

// Reads one page as XML (the pages are written well-formed); empty error text when it parses.
Page ReadPage(const QString &path, QString *error)
{
    // On open failure the error text is set and an empty Page is returned; the caller fails on
    // that error before using the page.
    Page page;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return page;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.hasAttribute(QStringLiteral("id")))
            page.ids.insert(attributes.value(QStringLiteral("id")).toString());
        // Both names are looked at on every element, so a stylesheet href or an image src is
        // checked like an anchor's href.
        for (const char *name : {"href", "src"})
            if (attributes.hasAttribute(QLatin1String(name)))
                page.links.append(attributes.value(QLatin1String(name)).toString());
        if (xml.name() == QLatin1String("script"))
            page.hasScript = true;
        // The charset match ignores case, so "UTF-8" and "utf-8" both count; only a meta element
        // with a charset attribute sets the flag.
        if (xml.name() == QLatin1String("meta")
            && attributes.value(QStringLiteral("charset")).compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0)
            page.declaresUtf8 = true;
    }
    if (xml.hasError())
        *error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return page;
}

} // namespace

class tst_help : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesAndLinks()
    {
        const QDir folder(HelpFolder());
        // The folder path is printed so a missing copy of the help is plain in the failure.
        QVERIFY2(QFileInfo::exists(folder.filePath(QStringLiteral("index.html"))), qPrintable(folder.path()));
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("aide.css"))));
        const QStringList names = folder.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        // More than ten pages are required, which catches an empty or partial copy of the folder.
        QVERIFY(names.size() > 10);

        QHash<QString, Page> pages;
        for (const QString &name : names) {
            QString error;
            pages.insert(name, ReadPage(folder.filePath(name), &error));
            QVERIFY2(error.isEmpty(), qPrintable(name + QStringLiteral(": ") + error));
            QVERIFY2(pages[name].declaresUtf8, qPrintable(name));
            QVERIFY2(!pages[name].hasScript, qPrintable(name));
        }

        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            bool backToContents = false;
            for (const QString &link : it->links) {
                const QUrl url(link);
                const QString where = it.key() + QStringLiteral(" -> ") + link;
                // Only relative links: the help works without a network and from any folder.
                QVERIFY2(url.isRelative() && !link.startsWith(QLatin1Char('/')) && !link.startsWith(QLatin1String("//")),
                         qPrintable(where));
                // A fragment-only link such as "#top" has an empty path and so targets its own
                // page.
                const QString target = url.path().isEmpty() ? it.key() : url.path();
                QVERIFY2(QFileInfo::exists(folder.filePath(target)), qPrintable(where));
                if (url.hasFragment()) {
                    // An anchor's target must be an HTML page read above, because only those have
                    // their ids collected.
                    QVERIFY2(pages.contains(target), qPrintable(where));
                    QVERIFY2(pages[target].ids.contains(url.fragment()), qPrintable(where));
                }
                // Every page, the contents included, must link to index.html; in index.html itself
                // a link like "#top" also counts, since its target is the page itself.
                backToContents = backToContents || target == QLatin1String("index.html");
            }
            QVERIFY2(backToContents, qPrintable(it.key() + QStringLiteral(" has no way back to the contents")));
        }

        // Every page is reachable from the contents or from a page it links to.
        QSet<QString> reached{QStringLiteral("index.html")};
        // Breadth-first walk from the contents; reached is filled as targets are queued, so no
        // page is queued twice.
        QList<QString> queue{QStringLiteral("index.html")};
        while (!queue.isEmpty()) {
            const QString name = queue.takeFirst();
            for (const QString &link : pages[name].links) {
                // Fragment-only links yield an empty path, and aide.css or images are not keys of
                // pages, so neither is queued.
                const QString target = QUrl(link).path();
                if (pages.contains(target) && !reached.contains(target)) {
                    reached.insert(target);
                    queue.append(target);
                }
            }
        }
        for (const QString &name : names)
            QVERIFY2(reached.contains(name), qPrintable(name + QStringLiteral(" is not reachable from the contents")));
    }
};

// Runs without a GUI, on a QCoreApplication, which applicationDirPath in HelpFolder needs.
QTEST_GUILESS_MAIN(tst_help)
#include "tst_help.moc"
