#pragma once
// What a command hands to the report editor when it opens it: the file, whether it is a template,
// and the merge values put in place of the codes (or the codes themselves while a template is edited).
#include "shared/core/MergeFields.h"

#include <QString>

struct ReportHandOver
{
    QString ReportFile;
    bool TemplateMode = false;
    MergeSlots MergeValues; // slots 0 to 15; 1 to 8 carry the merge values
};
