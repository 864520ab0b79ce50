#include "console/core/frmMainIcons.h"
#include "platform/core/SvgPicture.h"

// Out of any namespace, as the declaration Q_INIT_RESOURCE makes must be.
static void RegisterButtonPictures()
{
    // The library is static: the linker keeps the pictures only because this names them.
    Q_INIT_RESOURCE(frmMainIcons);
}

namespace {

QString PicturePath(ButtonPicture picture)
{
    static const bool registered = (RegisterButtonPictures(), true);
    Q_UNUSED(registered);
    const char *name = "";
    switch (picture) {
    case ButtonPicture::Logo: name = "logo"; break;
    case ButtonPicture::Arrival: name = "arrival"; break;
    case ButtonPicture::Band: name = "band"; break;
    case ButtonPicture::Minimise: name = "minimise"; break;
    case ButtonPicture::Quit: name = "quit"; break;
    case ButtonPicture::Open: name = "open"; break;
    case ButtonPicture::Worklist: name = "worklist"; break;
    case ButtonPicture::ViewSeries: name = "view-series"; break;
    case ButtonPicture::PrintAll: name = "print-all"; break;
    case ButtonPicture::Report: name = "report"; break;
    case ButtonPicture::CloseExam: name = "close-exam"; break;
    case ButtonPicture::BurnCd: name = "burn-cd"; break;
    case ButtonPicture::MarkBurned: name = "mark-burned"; break;
    case ButtonPicture::Label: name = "label"; break;
    case ButtonPicture::DeleteExam: name = "delete-exam"; break;
    case ButtonPicture::DeleteImage: name = "delete-image"; break;
    case ButtonPicture::Update: name = "update"; break;
    case ButtonPicture::Help: name = "help"; break;
    case ButtonPicture::ReportHeader: name = "report-header"; break;
    case ButtonPicture::ReportTemplate: name = "report-template"; break;
    case ButtonPicture::MarkAllBurned: name = "mark-all-burned"; break;
    case ButtonPicture::Dvd: name = "dvd"; break;
    case ButtonPicture::Save: name = "save"; break;
    case ButtonPicture::Tools: name = "tools"; break;
    case ButtonPicture::Print: name = "print"; break;
    case ButtonPicture::AboutProgram: name = "about-program"; break;
    case ButtonPicture::CloseWindow: name = "close-window"; break;
    }
    return QStringLiteral(":/console/pictures/%1.svg").arg(QLatin1StringView(name));
}

} // namespace

QPixmap DrawButtonPicture(ButtonPicture picture, int side)
{
    return DrawSvgPicture(PicturePath(picture), side);
}

QIcon ButtonIcon(ButtonPicture picture, int side)
{
    return SvgIcon(PicturePath(picture), side);
}
