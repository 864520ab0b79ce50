#include "console/frmMain.h"
#include "shared/Globals.h"

frmMain::frmMain(bool viewerEdition, QWidget *parent) : QWidget(parent)
{
    IsViewerEdition = viewerEdition;
}

bool frmMain::Form_Load()
{
    return true;
}
