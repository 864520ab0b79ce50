#include "documents/frmTTSelect.h"

#include "platform/core/MsgBox.h"
#include "platform/core/Paths.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

namespace {
// Drops, as they are typed or pasted, the characters a file name cannot hold.
class TemplateNameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        const QString before = input.left(pos);
        input = TemplateFolder::DropForbidden(input);
        pos = int(TemplateFolder::DropForbidden(before).size());
        return Acceptable;
    }
};
} // namespace

frmTTSelect::frmTTSelect(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_folder(ReportProgramFolder())
{
    setObjectName(QStringLiteral("frmTTSelect"));
    setWindowTitle(QStringLiteral("Choisisser un texte-type...."));
    setModal(true);
    auto *grid = new QGridLayout(this);
    Label1[0] = new QLabel(QStringLiteral("Textes types :"), this);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    Label1[1] = new QLabel(QStringLiteral("Saisir le nom du texte à créer ou cliquer sur un texte"), this);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setValidator(new TemplateNameValidator(Text1));
    Command1 = new QPushButton(QStringLiteral("Ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    Command3 = new QPushButton(QStringLiteral("&Supprimer"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(false);
    grid->addWidget(Label1[0], 0, 0, 1, 3);
    grid->addWidget(List1, 1, 0, 1, 3);
    grid->addWidget(Label1[1], 2, 0, 1, 3);
    grid->addWidget(Text1, 3, 0, 1, 3);
    grid->addWidget(Command1, 4, 0);
    grid->addWidget(Command2, 4, 1);
    grid->addWidget(Command3, 4, 2);
    resize(380, 360);

    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { Text1->setText(item->text()); });
    // Moving in the list with the keyboard chooses as a click does; Enter then is "Ok".
    // (The list's focus alone makes an item current without choosing it: only a selection counts.)
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> chosen = List1->selectedItems();
        if (!chosen.isEmpty())
            Text1->setText(chosen.first()->text());
    });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        Text1->setText(item->text());
        Command1_Click();
    });
    List1->installEventFilter(this);
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString &text) { Command3->setEnabled(!text.isEmpty()); });
    connect(Command1, &QPushButton::clicked, this, &frmTTSelect::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmTTSelect::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmTTSelect::Command3_Click);
    Form_Load();
}

void frmTTSelect::Form_Load()
{
    ReportFile.clear();
    m_folder.EnsureFolder(); // a folder that cannot be made lists nothing
    List1->clear();
    List1->addItems(m_folder.Names());
}

void frmTTSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    if (List1->count() == 0)
        Text1->setFocus();
    else
        List1->setFocus();
}

bool frmTTSelect::eventFilter(QObject *watched, QEvent *event)
{
    // The list's focus shows a current template without choosing it: the first arrow chooses that
    // one rather than moving past it.
    if (watched == List1 && event->type() == QEvent::KeyPress && List1->selectedItems().isEmpty() && List1->count() > 0) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            List1->setCurrentRow(qMax(0, List1->currentRow()), QItemSelectionModel::ClearAndSelect);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmTTSelect::Command1_Click()
{
    ChooseTemplate();
}

void frmTTSelect::ChooseTemplate()
{
    ReportFile = m_folder.PathOf(Text1->text());
    accept();
}

void frmTTSelect::Command2_Click()
{
    CancelChoice();
}

void frmTTSelect::CancelChoice()
{
    ReportFile.clear();
    done(QDialog::Rejected);
}

void frmTTSelect::Command3_Click()
{
    DeleteTemplate();
}

void frmTTSelect::DeleteTemplate()
{
    const QString name = Text1->text();
    if (name.isEmpty())
        return;
    if (MsgBox::Show(QStringLiteral("Etes-vous sûr de vouloir effacer le compte-rendu : \n") + name + QStringLiteral(" ?"),
                     QStringLiteral("VeltDICOM"), MsgBox::Question, MsgBox::YesNo, this)
        != MsgBox::AnswerYes)
        return;
    m_folder.Delete(name); // a failure is silent; the list is read again all the same
    Text1->clear();
    Form_Load();
}

void frmTTSelect::reject()
{
    // Esc reaches here through QDialog: it is the key of "&Supprimer" and never closes the window.
    DeleteTemplate();
}
