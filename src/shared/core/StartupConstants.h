#pragma once
// What the start-up fixes for the whole run: the edition, the printer current when the program
// started, the survey period and the staging folders. Every reader sees them read-only through
// Startup(); the main window's start-up sets them (and a test's set-up, for the test).
#include <QString>

// The survey timer's period while it runs.
constexpr int kSurveyIntervalMs = 6000;

struct StartupConstants
{
    bool IsViewerEdition = false;           // from the build-time switch (true in the viewer edition)
    QString DefaultPrinterName;             // device name of the printer current at start-up
    int SurveyInterval = kSurveyIntervalMs; // survey timer period, ms
    QString BurnStagingPath;                // "c:\ToBurn.tmp", mapped to its Linux place
    QString DicomStagingPath;               // "c:\DCM", mapped to its Linux place
};

const StartupConstants &Startup();
void SetStartup(const StartupConstants &constants);
