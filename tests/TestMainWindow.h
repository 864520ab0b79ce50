#pragma once
// The console's main window on a fresh server database, its message boxes recorded: the ground of
// the tests that drive the console as a user does.
#include "MainWindowAccess.h"
#include "TestConsole.h"
#include "TestDatabase.h"
#include "TestMsgBox.h"
#include "TestSupport.h"

#include "console/frmMain.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

// A test class derives from QObject and from this, starts the console in init() and stops it in
// cleanup().
class MainWindowFixture
{
protected:
    QTemporaryDir m_dir;
    std::unique_ptr<PacsSim::Server> m_server;
    std::optional<SettingsOwner> m_settings; // each test's own, made by startConsole; outlives the window
    std::unique_ptr<frmMain> m_window;
    BoxRecorder m_boxes;
    QList<PacsSim::StoredImage> m_images; // every image stored by the test, in order

    // A new server database and the main window loaded on it, no examination open and the real
    // viewer; questions are answered toQuestions. False when either cannot be made.
    bool startConsole(MsgBox::Answer toQuestions = MsgBox::AnswerNo)
    {
        m_images.clear();
        m_settings.emplace();
        m_boxes.Listen(toQuestions);
        m_server = NewServerWithSettings(m_dir.path());
        if (!m_server)
            return false;
        m_window = std::make_unique<frmMain>(false);
        return m_window->Form_Load();
    }

    void stopConsole()
    {
        m_window.reset();
        MsgBox::SetHandler({});
    }

    // Inside the window started by startConsole.
    frmMain::TestAccess ui() const { return frmMain::TestAccess(*m_window); }

    // Stores count images of one series (see StoreSeries) and keeps them in m_images.
    QString storeImages(const PacsSim::ImageSpec &spec, int count, SeriesFiles files = SeriesFiles::AsSpec)
    {
        return StoreSeries(*m_server, spec, count, &m_images, files);
    }

    // Lets the arrival watch list the series and fill its names, runs the changes on the database
    // (as the server or another station would), then opens the series from the not-burned list.
    // False (with the reason in the log) when a change fails or the series is not listed: the caller
    // checks it, QVERIFY(openSeries(...)), so that a test stops where its set-up went wrong.
    [[nodiscard]] bool openSeries(const QString &series, const QStringList &changes = {})
    {
        m_window->TimerSurvey_Timer();
        m_window->TimerSurvey_Timer();
        RawDb db(m_server->dbPath());
        for (const QString &sql : changes) {
            if (db.exec(sql) != SQLITE_OK) {
                qWarning("openSeries: the change failed: %s", qPrintable(sql));
                return false;
            }
        }
        if (!ui().ConnPatientNotBurned.FindFirst(QStringLiteral("SeriesInst"), series)) {
            qWarning("openSeries: series %s is not in the list", qPrintable(series));
            return false;
        }
        m_window->Button8_Click(2);
        return true;
    }

    // The print record of a stored image: Printed and PrintDate.
    QVariantList printRecord(int image)
    {
        RawDb db(m_server->dbPath());
        return db.rows(QStringLiteral("SELECT Printed, PrintDate FROM DICOMImages WHERE SOPInstanc = ?"),
                       {m_images[image].sopUid})
            .value(0);
    }
    static QVariantList printedToday() { return {-1, TestSupport::TestDay().toString(Qt::ISODate)}; }
    static QVariantList notPrinted() { return {0, QVariant()}; }
};
