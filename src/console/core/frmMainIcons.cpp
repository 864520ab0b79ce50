/*
 * Maps each button picture to an SVG file in the pictures resource folder and draws it through one
 * shared picture set, built the first time a picture or icon is asked for.
 */
#include "console/core/frmMainIcons.h"
#include "platform/core/SvgPicture.h"

// Out of any namespace, as the declaration Q_INIT_RESOURCE makes must be.
static void RegisterButtonPictures()
{
    // Registers the compiled-in frmMainIcons resources; passed to the picture set rather than run
    // here.
    Q_INIT_RESOURCE(frmMainIcons);
}

namespace {

// The base file name of each picture; a value outside the enumeration falls through to the empty
// name.
const char *FileName(ButtonPicture picture)
{
    switch (picture) {
    case ButtonPicture::Logo: return "logo";
    case ButtonPicture::Arrival: return "arrival";
    case ButtonPicture::Band: return "band";
    case ButtonPicture::Minimise: return "minimise";
    case ButtonPicture::Quit: return "quit";
    case ButtonPicture::Open: return "open";
    case ButtonPicture::Worklist: return "worklist";
    case ButtonPicture::ViewSeries: return "view-series";
    case ButtonPicture::PrintAll: return "print-all";
    case ButtonPicture::Report: return "report";
    case ButtonPicture::CloseExam: return "close-exam";
    case ButtonPicture::BurnCd: return "burn-cd";
    case ButtonPicture::MarkBurned: return "mark-burned";
    case ButtonPicture::Label: return "label";
    case ButtonPicture::DeleteExam: return "delete-exam";
    case ButtonPicture::DeleteImage: return "delete-image";
    case ButtonPicture::Update: return "update";
    case ButtonPicture::Help: return "help";
    case ButtonPicture::ReportHeader: return "report-header";
    case ButtonPicture::ReportTemplate: return "report-template";
    case ButtonPicture::MarkAllBurned: return "mark-all-burned";
    case ButtonPicture::Dvd: return "dvd";
    case ButtonPicture::Save: return "save";
    case ButtonPicture::Tools: return "tools";
    case ButtonPicture::Print: return "print";
    case ButtonPicture::AboutProgram: return "about-program";
    case ButtonPicture::CloseWindow: return "close-window";
    }
    return "";
}

const SvgPictureSet<ButtonPicture> &Pictures()
{
    // A function-local static, so the set is built once, on the first call, and C++ makes that
    // construction happen once even across threads.
    static const SvgPictureSet<ButtonPicture> pictures(RegisterButtonPictures, ":/console/pictures", FileName);
    return pictures;
}

} // namespace

QPixmap DrawButtonPicture(ButtonPicture picture, int side)
{
    return Pictures().Draw(picture, side);
}

QIcon ButtonIcon(ButtonPicture picture, int side)
{
    // Same set as DrawButtonPicture, given as an icon instead of a pixmap.
    return Pictures().Icon(picture, side);
}
