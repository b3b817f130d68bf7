/*
 * Builds and runs the print set-up dialog: a printer list filled from the spooler queues, with an
 * optional first entry for the job's own port, plus a model list, a page range, a copy count and a
 * preview box. A printer choice takes effect through aplicaImpressora, which runs when a list
 * entry is activated, when focus leaves the list and when the form is shown. That method makes a
 * queue the current printer and may switch the model to the one its name maps to. The port entry
 * is marked by a flag in an item data role, so fila() returns empty for it. An event filter keeps
 * the page boxes to digits and keeps the first page at 1 or more.
 */
#include "dfmsetup.h"

#include "printermodel.h"
#include "rawprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TDFMsetup::TDFMsetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DFMsetup"));
    Titulo = new QLabel(QStringLiteral("Configuração da Impressão"), this);
    Titulo->setObjectName(QStringLiteral("Titulo"));
    QFont tf = Titulo->font();
    tf.setBold(true);
    // The title is drawn 1.3 times the dialog's point size, so 9 pt becomes 11.7 pt.
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    Titulo->setFont(tf);

    IMPRESSORAS = new QComboBox(this);
    IMPRESSORAS->setObjectName(QStringLiteral("IMPRESSORAS"));
    MODELOS = new QComboBox(this);
    MODELOS->setObjectName(QStringLiteral("MODELOS"));
    // The entry order is the TModelo order: modelo() and setModelo convert directly between index
    // and model.
    MODELOS->addItems({QStringLiteral("Linha Epson 9 e 24 agulhas/Jato/Laser"), QStringLiteral("Rima / Emilia"),
                       QStringLiteral("Linha HP Deskjet/Laser"), QStringLiteral("Gráfico - Compatível com Windows")});

    SELPAG = new QGroupBox(QStringLiteral("Páginas"), this);
    SELPAG->setObjectName(QStringLiteral("SELPAG"));
    TUDO = new QRadioButton(QStringLiteral("&Tudo"), SELPAG);
    TUDO->setObjectName(QStringLiteral("TUDO"));
    PAGINAS = new QRadioButton(QStringLiteral("&Paginas"), SELPAG);
    PAGINAS->setObjectName(QStringLiteral("PAGINAS"));
    PAGINI = new QLineEdit(SELPAG);
    PAGINI->setObjectName(QStringLiteral("PAGINI"));
    // Four digits at most, which is why 9999 is the top of the range that Tudo fills in.
    PAGINI->setMaxLength(4);
    PAGFIM = new QLineEdit(SELPAG);
    PAGFIM->setObjectName(QStringLiteral("PAGFIM"));
    PAGFIM->setMaxLength(4);
    auto* pg = new QHBoxLayout(SELPAG);
    pg->addWidget(TUDO);
    pg->addWidget(PAGINAS);
    pg->addWidget(PAGINI);
    pg->addWidget(new QLabel(QStringLiteral("até"), SELPAG));
    pg->addWidget(PAGFIM);

    COPIAS = new QSpinBox(this);
    COPIAS->setObjectName(QStringLiteral("COPIAS"));
    COPIAS->setRange(1, 50);
    PREVIEW = new QCheckBox(QStringLiteral("&Visualizar"), this);
    PREVIEW->setObjectName(QStringLiteral("PREVIEW"));
    OK = new QPushButton(QStringLiteral("&OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    CANCELAR = new QPushButton(QStringLiteral("&Cancelar"), this);
    CANCELAR->setObjectName(QStringLiteral("CANCELAR"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Impressora:"), IMPRESSORAS);
    form->addRow(QStringLiteral("Modelo:"), MODELOS);
    form->addRow(SELPAG);
    form->addRow(QStringLiteral("Cópias:"), COPIAS);
    form->addRow(PREVIEW);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(CANCELAR);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Titulo);
    v->addLayout(form);
    v->addLayout(buttons);

    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(CANCELAR, &QPushButton::clicked, this, &QDialog::reject);
    // Checking Tudo fills in the whole range 1 to 9999 and locks both boxes. Checking Paginas
    // unchecks Tudo, which unlocks the boxes and keeps the range shown.
    connect(TUDO, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            PAGINI->setText(QStringLiteral("1"));
            PAGFIM->setText(QStringLiteral("9999"));
        }
        PAGINI->setEnabled(!on);
        PAGFIM->setEnabled(!on);
    });
    // activated comes only from the user, so the selections made in the constructor and in
    // setPorta are applied later, by showEvent.
    connect(IMPRESSORAS, &QComboBox::activated, this, [this] { aplicaImpressora(); });
    // The page boxes are filtered for keys and the printer list for focus-out. All three objects
    // pass through the same eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(PAGINI), static_cast<QWidget*>(PAGFIM)})
        w->installEventFilter(this);
    IMPRESSORAS->installEventFilter(this);

    // The spooler's queues; the one chosen earlier in this run selected.
    IMPRESSORAS->addItems(rawprint::printerNames());
    const QString chosen = rawprint::chosenQueue();
    if (!chosen.isEmpty()) {
        int i = IMPRESSORAS->findText(chosen);
        // A queue chosen earlier that is no longer listed is appended, so that the earlier choice
        // still shows.
        if (i < 0) {
            IMPRESSORAS->addItem(chosen);
            i = IMPRESSORAS->count() - 1;
        }
        IMPRESSORAS->setCurrentIndex(i);
    }
    MODELOS->setCurrentIndex(0);
    // Tudo starts unchecked, so checking it here fires toggled, which fills in 1 and 9999 and
    // disables both boxes.
    setSelPag(0);
}

void TDFMsetup::setCores(const QColor& form, const QColor& fonte)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, form);
    setPalette(pal);
    setAutoFillBackground(true);
    // The text colour is only stored here. showEvent applies it to every label that exists at that
    // moment.
    fonte_ = fonte;
}

// Only 0 or 1 is returned. setSelPag takes any index other than 1 as Tudo.
int TDFMsetup::selPag() const { return PAGINAS->isChecked() ? 1 : 0; }

void TDFMsetup::setSelPag(int index)
{
    if (index == 1)
        PAGINAS->setChecked(true);
    else
        TUDO->setChecked(true);
    PAGINI->setEnabled(index == 1);
    PAGFIM->setEnabled(index == 1);
}

// An empty list gives index -1, which reads as the first model.
TModelo TDFMsetup::modelo() const { return TModelo(qBound(0, MODELOS->currentIndex(), 4)); }

void TDFMsetup::setModelo(TModelo m) { MODELOS->setCurrentIndex(int(m)); }

namespace {
// Marks the entry of the job's own port in IMPRESSORAS.
constexpr int kPortRole = Qt::UserRole + 1;
} // namespace

void TDFMsetup::setPorta(const QString& porta)
{
    // The port entry is reused when it exists and inserted at the top otherwise, so a second call
    // relabels that entry instead of adding one. An empty port stands for the system's default
    // printer.
    int i = IMPRESSORAS->findData(true, kPortRole);
    if (i < 0) {
        IMPRESSORAS->insertItem(0, QString());
        i = 0;
        IMPRESSORAS->setItemData(0, true, kPortRole);
    }
    QString text;
    if (porta.trimmed().isEmpty()) {
        text = QStringLiteral("Impressora padrão do sistema");
    } else {
        text = QStringLiteral("Porta ") + porta;
        const QString bound = rawprint::portBinding(porta);
        if (!bound.isEmpty()) {
            // A binding that cannot print says so before the job is sent.
            const rawprint::QueueState q = rawprint::queueState(bound);
            QString state;
            if (!q.serverUp)
                state = QStringLiteral(": serviço de impressão parado");
            else if (!q.exists)
                state = QStringLiteral(": não existe");
            else if (!q.accepting)
                state = QStringLiteral(": não aceita trabalhos");
            // For example "Porta LPT1 (fila fila1: não existe)". A queue that can print gets no
            // state text.
            text += QStringLiteral(" (fila %1%2)").arg(bound, state);
        }
    }
    IMPRESSORAS->setItemText(i, text);
    // A queue chosen earlier in this run wins over the port entry.
    if (rawprint::chosenQueue().isEmpty())
        IMPRESSORAS->setCurrentIndex(i);
}

QString TDFMsetup::fila() const
{
    const int i = IMPRESSORAS->currentIndex();
    // With no selection or with the port entry selected, the result is empty. That empty value is
    // what marks the port entry apart from every queue name.
    if (i < 0 || IMPRESSORAS->itemData(i, kPortRole).toBool())
        return {};
    return IMPRESSORAS->itemText(i);
}

void TDFMsetup::aplicaImpressora()
{
    const QString name = fila();
    // For the port entry, the current printer and the model stay as they were.
    if (name.isEmpty())
        return;
    rawprint::setCurrentPrinter(name);
    // The model changes only when the queue name maps to one.
    if (const auto m = textprint::modelForPrinterName(name))
        setModelo(*m);
}

void TDFMsetup::showEvent(QShowEvent* e)
{
    if (fonte_.isValid()) {
        // Colours are set per label here, not in setCores, so that every label child present when
        // the form is shown gets the colour.
        for (QLabel* l : findChildren<QLabel*>()) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, fonte_);
            l->setPalette(pal);
        }
    }
    // This applies the entry selected by the constructor or by setPorta, because neither of them
    // emits activated.
    aplicaImpressora();
    QDialog::showEvent(e);
}

bool TDFMsetup::eventFilter(QObject* o, QEvent* e)
{
    if (o == IMPRESSORAS && e->type() == QEvent::FocusOut) {
        aplicaImpressora();
        // Returning false lets the combo box handle its own focus-out.
        return false;
    }
    // Any printable key other than a digit is swallowed. Backspace, paste and keys without text,
    // such as the arrows, pass through. The printer list gets the same key filter.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        if (!t.isEmpty()) {
            const QChar c = t.at(0);
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            const bool backspace = k->key() == Qt::Key_Backspace;
            const bool paste = k->matches(QKeySequence::Paste);
            if (!digit && !backspace && !paste && c.isPrint())
                return true;
        }
    }
    if (o == PAGINI && e->type() == QEvent::FocusOut) {
        // toInt gives 0 for empty or non-numeric text, so a first page of 0, blank or garbage
        // becomes 1 when focus leaves the box.
        if (PAGINI->text().toInt() < 1)
            PAGINI->setText(QStringLiteral("1"));
    }
    return QDialog::eventFilter(o, e);
}
