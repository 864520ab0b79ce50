// The viewer window's view commands and its measurement tool box.
#include "viewer/FrmDicomViewer.h"
#include "viewer/FrmDicomViewerLayout.h"

#include "platform/core/MsgBox.h"
#include "platform/core/WindowSystem.h"
#include "shared/core/API.h"
#include "viewer/ImageButton.h"
#include "viewer/core/Mesures.h"
#include "viewer/VelLine.h"
#include "viewer/core/ViewerIcons.h"
#include "viewer/ezDICOMX.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace ViewerLayout;

namespace {
// One preset label: its caption, and the text size that ChoosePresetLabel writes into Combo1 when
// the preset is chosen (kept on the button as its Tag property).
struct Preset {
    const char *caption;
    int size;
};
// The preset labels by row.
const std::array<std::vector<Preset>, 7> kPresetRows = {{
    {{"D", 20}, {"G", 20}, {"Droite", 16}, {"Gauche", 16}},
    {{"Debout", 18}, {"En Charge", 18}, {"Couché", 18}},
    {{"OAD", 20}, {"OAG", 20}, {"Face", 18}, {"Profil", 18}},
    {{"Extension", 14}, {"Flexion", 14}, {"Flexion 30°", 14}},
    {{"30°", 20}, {"45°", 20}, {"60°", 20}, {"90°", 20}, {"Schuss", 18}},
    {{"Rotation Ext", 14}, {"Rotation Int", 14}},
    {{"Rotation Indif.", 14}, {"Leclercq", 14}},
}};
// The tool box's small controls hold their whole text: a compact face, shrunk a step at a time
// until every caption of a row fits the row's width (the row keeps the place it is given).
QFont toolBoxFont(int pixelSize)
{
    QFont font;
    // Each named family is tried in turn; the SansSerif hint guides the choice when none of them
    // is installed.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

constexpr int kCaptionMargin = 4; // pixels left free on each side of a caption, borders included

// The widths of a row's buttons in pixels: each caption's own width, and what is left over shared out
// evenly; empty when the captions do not fit together.
std::vector<int> presetWidths(const std::vector<Preset> &presets, const QFontMetrics &metrics, int rowWidth, int gap)
{
    std::vector<int> widths;
    // The gaps come first: a row of n buttons has n - 1 gaps between them.
    int used = gap * (int(presets.size()) - 1);
    for (const Preset &p : presets) {
        // Each button needs its caption's advance plus kCaptionMargin on both sides, e.g. a
        // 40-pixel caption needs 48.
        widths.push_back(metrics.horizontalAdvance(QString::fromUtf8(p.caption)) + 2 * kCaptionMargin);
        used += widths.back();
    }
    // The caller treats an empty result as the signal to try the next smaller font.
    if (used > rowWidth)
        return {};
    // Integer division leaves the remainder unused at the row's end: captions needing 48, 58 and
    // 68 with gap 3 use 180 of 200, so each gains 6 and 2 pixels stay free.
    const int extra = (rowWidth - used) / int(presets.size());
    for (int &w : widths)
        w += extra;
    return widths;
}

const QString kMeasuresTitle = QStringLiteral("Mesures...");
const QString kDeleteTitle = QStringLiteral("Effacer les mesures...");
} // namespace

void FrmDicomViewer::buildToolBox()
{
    // Child of the image control, starting at its right edge, i.e. under the panel; Fond_Resize
    // and the open and close methods move it in the image control's coordinates.
    ToolBox1 = new QWidget(ezDICOMX1);
    ToolBox1->setObjectName(QStringLiteral("ToolBox1"));
    ToolBox1->setAttribute(Qt::WA_StyledBackground);
    ToolBox1->setStyleSheet(QStringLiteral("#ToolBox1 { background: black; }"));
    ToolBox1->setGeometry(ezDICOMX1->width(), px(675), kToolBoxWidth, px(2940));
    ToolBox1->setCursor(Qt::ArrowCursor);

    // Indexed as Command2 and as kTools in ChooseFigureTool: 0 text, 1 distance, 2 angle of two
    // lines, 3 height, 4 undo, 5 delete all, 6 angle of three points.
    const std::array<ViewerPicture, 7> pictures = {ViewerPicture::ToolText,   ViewerPicture::ToolDistance,
                                                   ViewerPicture::ToolAngleLines, ViewerPicture::ToolHeight,
                                                   ViewerPicture::ToolUndo,   ViewerPicture::ToolDeleteAll,
                                                   ViewerPicture::ToolAngleVertex};
    // Button 6 sits in the middle column of the distance row, between buttons 1 and 2.
    const std::array<QPoint, 7> places = {QPoint(135, 180),  QPoint(135, 1485), QPoint(1395, 1485), QPoint(135, 2115),
                                          QPoint(765, 2115), QPoint(1395, 2115), QPoint(765, 1485)};
    for (int i = 0; i < 7; ++i) {
        Command2[i] = MakeButton<QToolButton>(ToolBox1, QStringLiteral("Command2_%1").arg(i), QString(),
                                              QRect(places[i], QSize(600, 555)));
        Command2[i]->setIcon(ViewerIcon(pictures[i]));
        Command2[i]->setIconSize(QSize(30, 30));
        Command2[i]->setStyleSheet(ColourStyle(kSelectedColour));
        // i is captured by value, so each button reports its own index to Command2_Click.
        connect(Command2[i], &QToolButton::clicked, this, [this, i] { Command2_Click(i); });
    }

    Text1 = new QLineEdit(ToolBox1);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Up to the box's right margin (as wide as its left one), so that the longest preset fits.
    Text1->setGeometry(px(810), px(180), px(2175 - 135 - 810), px(285));
    Text1->setTextMargins(0, 0, 0, 0);
    Label3 = new QLabel(QStringLiteral("Taille"), ToolBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: yellow;"));
    Label3->move(px(765), px(585));
    Combo1 = new QComboBox(ToolBox1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // Editable so any size can be typed; ChoosePresetLabel also writes its preset size into the
    // edit text.
    Combo1->setEditable(true);
    Combo1->addItems({QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
                      QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"),
                      QStringLiteral("24"), QStringLiteral("28"), QStringLiteral("32"), QStringLiteral("36"),
                      QStringLiteral("48")});
    Combo1->setCurrentIndex(0);
    Combo1->setGeometry(px(1215), px(540), px(735), Combo1->sizeHint().height());
    // MakeButton takes this rectangle in the layout's units, as the Command2 buttons' twip places
    // show.
    Command1 = MakeButton<QPushButton>(ToolBox1, QStringLiteral("Command1"), QString(), QRect(405, 945, 1230, 285));
    Command1->setText(QStringLiteral("Préselection"));
    Command1->setStyleSheet(ColourStyle(kSelectedColour));
    connect(Command1, &QPushButton::clicked, this, &FrmDicomViewer::Command1_Click);

    // Seven rows 285 twips high from 2340 to 4920 across, their tops 360 twips apart; within a row
    // each button is as wide as its caption needs, with the rest of the row shared out.
    const int rowLeft = px(2340), rowWidth = px(4920) - px(2340), gap = px(45);
    // Sizes from 12 down to 8 pixels are tried; when none fits, the loop ends with pixelSize at 7
    // and that size is used anyway.
    int pixelSize = 12;
    std::vector<std::vector<int>> widths;
    for (; pixelSize > 7; --pixelSize) {
        const QFontMetrics metrics(toolBoxFont(pixelSize));
        widths.clear();
        for (const auto &presets : kPresetRows) {
            widths.push_back(presetWidths(presets, metrics, rowWidth, gap));
            // Once a row does not fit, the rest of this size's rows are skipped, so widths may
            // hold fewer rows than kPresetRows.
            if (widths.back().empty())
                break;
        }
        // Text1 receives the presets' captions: the longest must fit it too (the frame takes 2 × 3 pixels).
        bool textFits = true;
        for (const auto &presets : kPresetRows)
            for (const Preset &p : presets)
                textFits = textFits && metrics.horizontalAdvance(QString::fromUtf8(p.caption)) + 6 <= Text1->width();
        // A size is kept only when every row got widths, the last row among them, and every
        // caption fits Text1.
        if (textFits && widths.size() == kPresetRows.size() && !widths.back().empty())
            break;
    }
    const QFont captions = toolBoxFont(pixelSize);
    Text1->setFont(captions);
    Label3->setFont(captions);
    Label3->adjustSize();
    Combo1->setFont(captions);
    Command1->setFont(captions);
    // No padding, so a button's width holds exactly its caption and kCaptionMargin.
    const QString presetStyle = ColourStyle(kSelectedColour) + QStringLiteral(" QPushButton { padding: 0px; }");
    // The index runs on across rows: row 0 takes 0 to 3, row 1 4 to 6, and so on up to row 6's 21
    // and 22, filling all 23 Command4 elements.
    int index = 0;
    for (int row = 0; row < int(kPresetRows.size()); ++row) {
        const auto &presets = kPresetRows[row];
        int x = rowLeft;
        for (int k = 0; k < int(presets.size()); ++k, ++index) {
            // A row left without widths (when even 7 pixels failed) shares the row evenly instead.
            const int width = k < int(widths[row].size()) ? widths[row][k] : rowWidth / int(presets.size());
            auto *b = MakeButton<QPushButton>(ToolBox1, QStringLiteral("Command4_%1").arg(index), QString(),
                                              QRect(0, 225 + 360 * row, 0, 285));
            b->setGeometry(x, b->y(), width, b->height());
            x += width + gap;
            b->setText(QString::fromUtf8(presets[k].caption));
            // Read back as an int by ChoosePresetLabel.
            b->setProperty("Tag", presets[k].size);
            b->setFont(captions);
            b->setStyleSheet(presetStyle);
            Command4[index] = b;
            connect(b, &QPushButton::clicked, this, [this, index] { Command4_Click(index); });
        }
    }
}

void FrmDicomViewer::Button1_Click()
{
    ShowDicomData();
}

void FrmDicomViewer::ShowDicomData()
{
    // The line layer and the handles are hidden while the DICOM data stands in place of the image;
    // HideDicomData brings them back redrawn at the current mapping.
    VelLine1->hide();
    HideAllGraphics();
    ezDICOMX1->SetShowDicomData(true);
}

void FrmDicomViewer::Button1_AltClick()
{
    HideDicomData();
}

void FrmDicomViewer::HideDicomData()
{
    ezDICOMX1->SetShowDicomData(false);
    VelLine1->show();
    RedrawAllGraphics();
}

void FrmDicomViewer::Button2_Click()
{
    ZoomToActualSize();
}

void FrmDicomViewer::ZoomToActualSize()
{
    ezDICOMX1->SetFitToWindow(false);
    ezDICOMX1->SetZoomCommandFlag(true);
    // Tag is cleared before the value changes, so ZoomFromSlider takes the manual path and applies
    // 100 %.
    Slider1->Tag.clear();
    Slider1->setEnabled(true);
    Slider1->setValue(100);
    RedrawAllGraphics();
}

void FrmDicomViewer::Button2_AltClick()
{
    FitImageToWindow();
}

void FrmDicomViewer::FitImageToWindow()
{
    ezDICOMX1->SetFitToWindow(true);
    showFitOnSlider();
    // Pending events run first so the fitted zoom is in place before the overlay is redrawn at the
    // control's mapping.
    DoEventsLoop(kEventBurst);
    RedrawAllGraphics();
}

void FrmDicomViewer::showFitOnSlider()
{
    // Set before the value so that ZoomFromSlider sees the change as the fit's own and does not
    // leave the fit for a manual zoom.
    Slider1->Tag = QStringLiteral("Fit");
    Slider1->setValue(ezDICOMX1->Zoom());
    updateZoomLabel();
    Slider1->setEnabled(false);
    // The slider passes this on only when its value changed.
    if (ezDICOMX1->MouseMode() == ezDICOMX::ToolPan)
        SelectPointerTool(ezDICOMX::ToolContrast);
}

void FrmDicomViewer::Button3_Click(int Index)
{
    SelectPointerTool(Index);
}

void FrmDicomViewer::SelectPointerTool(int Index)
{
    // Only the button for Index is highlighted; the other four get back their normal picture from
    // Picture2.
    for (int i = 1; i <= 5; ++i) {
        const bool selected = i == Index;
        // The selected pictures follow ViewerPicture::Contrast in mode order, so mode i uses
        // Contrast + i - 1.
        Button3[i]->setIcon(selected ? ViewerIcon(ViewerPicture(int(ViewerPicture::Contrast) + i - 1), true)
                                     : QIcon(Picture2[i]->pixmap()));
        Button3[i]->setStyleSheet(ColourStyle(selected ? kSelectedColour : kNormalColour));
    }
    // When the image control does not exist yet, only the buttons change.
    if (ezDICOMX1)
        ezDICOMX1->SetMouseMode(Index);
}

void FrmDicomViewer::Button5_Click()
{
    InvertGreyLevels();
}

void FrmDicomViewer::InvertGreyLevels()
{
    WindowSystem::SetPointer(Qt::WaitCursor);
    // Toggles between -1 and 1: 1 becomes -1, -1 becomes 1, and any other value becomes -1.
    ezDICOMX1->SetGreyPolarity(ezDICOMX1->GreyPolarity() == -1 ? 1 : -1);
    WindowSystem::SetPointer(Qt::ArrowCursor);
}

void FrmDicomViewer::Button6_Click()
{
    RestoreInitialDisplay();
}

void FrmDicomViewer::RestoreInitialDisplay()
{
    WindowSystem::SetPointer(Qt::WaitCursor);
    ezDICOMX1->SetResetView(true);
    // The image is fitted again: the slider and the overlay follow.
    showFitOnSlider();
    RedrawAllGraphics();
    WindowSystem::SetPointer(Qt::ArrowCursor);
}

void FrmDicomViewer::updateZoomLabel()
{
    // A zoom of 150 shows as "150%".
    lbZoom->setText(QString::number(ezDICOMX1->Zoom()) + QLatin1Char('%'));
}

void FrmDicomViewer::Slider1_Change()
{
    ZoomFromSlider();
}

void FrmDicomViewer::ZoomFromSlider()
{
    // A value change in fit mode comes from the fit itself and is not applied as a zoom.
    if (Slider1->Tag != QLatin1String("Fit")) {
        ezDICOMX1->SetFitToWindow(false);
        ezDICOMX1->SetZoom(Slider1->value());
        updateZoomLabel();
        // A manual zoom switches the pointer to panning.
        SelectPointerTool(ezDICOMX::ToolPan);
        RedrawAllGraphics();
    } else if (ezDICOMX1->MouseMode() == ezDICOMX::ToolPan) {
        SelectPointerTool(ezDICOMX::ToolContrast);
    }
}

void FrmDicomViewer::ezDICOMX1_ZoomChange()
{
    ShowZoomOnSlider();
}

void FrmDicomViewer::ShowZoomOnSlider()
{
    updateZoomLabel();
    // A zoom change of a fitted image comes from the fitting itself: it must not pass through the slider
    // as a manual zoom, which would leave the fit again.
    if (ezDICOMX1->FitToWindow())
        Slider1->Tag = QStringLiteral("Fit");
    // The slider spans 10 to 200 %: a zoom beyond shows at the nearest end.
    Slider1->setValue(ezDICOMX1->Zoom());
    // A refit to a new size of the control moves the image under the overlay (hidden with the
    // handles while the DICOM data shows: the way back redraws it).
    if (ezDICOMX1->FitToWindow() && !ezDICOMX1->ShowDicomData())
        RedrawAllGraphics();
}

void FrmDicomViewer::Fond_Resize()
{
    // The panel keeps its width, spans Fond's full height and stays docked to Fond's right edge.
    Picture1->setGeometry(Fond->width() - Picture1->width(), 0, Picture1->width(), Fond->height());
    if (ToolBox1)
        ToolBox1->move(Picture1->x() - ezDICOMX1->x(), ToolBox1->y());
}

void FrmDicomViewer::restoreMeasuresPicture()
{
    Command3->setIcon(Picture2[0]->pixmap());
}

void FrmDicomViewer::Command3_Click()
{
    OpenMeasuringTools();
}

void FrmDicomViewer::OpenMeasuringTools()
{
    m_drawing.ToolBoxShown = true;
    // Open means just left of the panel: with the panel at 800, the image control at 0 and a width
    // of 145, the box spans 655 to 800.
    ToolBox1->move(Picture1->x() - ezDICOMX1->x() - ToolBox1->width(), ToolBox1->y());
    ToolBox1->raise();
    Command3->setIcon(ViewerIcon(ViewerPicture::Measures, true));
}

void FrmDicomViewer::Command1_Click()
{
    OpenPresetLabels();
}

void FrmDicomViewer::OpenPresetLabels()
{
    // Widened first so that it is placed at its new width, 340 pixels left of the panel; the
    // Measures picture is left unchanged here.
    ToolBox1->resize(kToolBoxWideWidth, ToolBox1->height());
    m_drawing.ToolBoxShown = true;
    ToolBox1->move(Picture1->x() - ezDICOMX1->x() - kToolBoxWideWidth, ToolBox1->y());
    ToolBox1->raise();
}

void FrmDicomViewer::ToolBox1_Click()
{
    CloseToolBox();
}

void FrmDicomViewer::CloseToolBox()
{
    m_drawing.ToolBoxShown = false;
    // Back behind the panel and narrowed, so a box opened with the preset labels closes at the
    // measuring width.
    ToolBox1->move(Picture1->x() - ezDICOMX1->x(), ToolBox1->y());
    ToolBox1->resize(kToolBoxWidth, ToolBox1->height());
    restoreMeasuresPicture();
}

void FrmDicomViewer::Command2_Click(int Index)
{
    ChooseFigureTool(Index);
}

void FrmDicomViewer::ChooseFigureTool(int Index)
{
    // Zero marks the two commands that place no figure: undo (4) and delete all (5).
    static constexpr std::array<int, 7> kTools = {GraphicText, GraphicDistance, GraphicAngle2Lines, GraphicHeight,
                                                  0,           0,               GraphicAngle3Points};
    // A figure half placed with the previous tool keeps its slot and is noted before a new slot is
    // taken.
    noteAbandonedFigure();
    m_drawing.RubberBandOn = false;
    m_drawing.CurrentGraphic = FreeGraphicIndex();
    const bool figureTool = Index >= 0 && Index < int(kTools.size()) && kTools[Index] != 0;
    // Only the figure tools need a free slot: with every slot taken, undo and delete all still
    // run, while a figure tool gets the warning and the tool and step stay as they were.
    if (figureTool && m_drawing.CurrentGraphic <= 0) {
        MsgBox::Show(OverloadMessage(), kMeasuresTitle, MsgBox::Exclamation, MsgBox::Ok, this, true);
    } else {
        m_drawing.DrawStep = 0;
        if (figureTool) {
            WindowSystem::SetPointer(Qt::CrossCursor);
            m_drawing.DrawTool = kTools[Index];
        } else if (Index == 4) {
            WindowSystem::SetPointer(Qt::ArrowCursor);
            DeleteLastGraphics();
            m_drawing.DrawTool = 0;
        } else if (Index == 5) {
            WindowSystem::SetPointer(Qt::ArrowCursor);
            // Yes is the default answer; only Yes deletes, and the tool is reset either way.
            if (MsgBox::Show(DeleteAllQuestion(), kDeleteTitle, MsgBox::Question, MsgBox::YesNo, this, true,
                             MsgBox::AnswerYes) == MsgBox::AnswerYes)
                DeleteAllGraphics();
            m_drawing.DrawTool = 0;
        } else {
            WindowSystem::SetPointer(Qt::ArrowCursor);
            m_drawing.DrawTool = 0;
        }
    }
    // The box closes in every case, after the warning too.
    CloseToolBox();
}

void FrmDicomViewer::Command4_Click(int Index)
{
    ChoosePresetLabel(Index);
}

void FrmDicomViewer::ChoosePresetLabel(int Index)
{
    // at() throws for an index outside 0 to 22.
    QPushButton *preset = Command4.at(Index);
    Text1->setText(preset->text());
    // The preset's size goes into the combo's edit text, e.g. "Droite" sets 16.
    Combo1->setEditText(QString::number(preset->property("Tag").toInt()));
    noteAbandonedFigure();
    m_drawing.RubberBandOn = false;
    m_drawing.CurrentGraphic = FreeGraphicIndex();
    // With no free slot the caption and size stay filled in, no message is shown and the box stays
    // open.
    if (m_drawing.CurrentGraphic <= 0)
        return;
    m_drawing.DrawStep = 0;
    WindowSystem::SetPointer(Qt::CrossCursor);
    m_drawing.DrawTool = GraphicText;
}
