#pragma once
// Module-level state the console's windows share: the edition flag, console state and hand-over variables.
#include <QDate>
#include <QString>
#include <array>

// Edition flag: set once at start-up from the build-time switch (true in the viewer edition).
inline bool IsViewerEdition = false;

// Device name of the printer current when the program started.
inline QString DefaultPrinterName;

// Console state.
constexpr int kSurveyIntervalMs = 6000; // the survey timer's period while it runs
inline int SurveyInterval = kSurveyIntervalMs; // survey timer period, ms
inline bool ModalWindowOpen = false; // the viewer, About box, settings dialog or tools window is loaded
inline QString BurnStagingPath;      // "c:\ToBurn.tmp", mapped to its Linux place
inline QString DicomStagingPath;     // "c:\DCM", mapped to its Linux place
