#pragma once
// Merge values of a patient (module ConquestDatabaseConnector): the eight texts that the report
// editor puts in place of the merge codes of a template, or the codes themselves while a template
// is edited.
#include "platform/core/Clock.h"

#include <QDate>
#include <QString>
#include <array>

class DataControl;

// The slots of the merge values: 0 to 15, of which 1 to 8 carry the values.
using MergeSlots = std::array<QString, 16>;

// The eight merge codes of slots 1 to 8, as a template holds them (a blank after all but "#pp").
const std::array<QString, 9> &MergeCodes();

// Fills MergeValues. Template mode: slots 1 to 8 get the codes, 9 to 15 are emptied, the other
// arguments are not looked at. Report mode: every slot is emptied, then the patient's names, birth
// date, form of address and sex come from the current row of patient (when given and not empty),
// slot 6 gets examDate, slot 7 physician and slot 8 today's date (DD/MM/YYYY).
void FillMergeFields(MergeSlots &MergeValues, bool templateMode, const DataControl *patient, const QString &examDate,
                     const QString &physician, const QDate &today = Clock::Today());
