/*
 * Prints blank service-order sheets on a text printer, to be filled in by hand. Each sheet has a
 * first copy with client, device, budget and signature areas, a cut line, and a shorter second
 * copy with the shop's lines and messages. A small dialog asks for the number of copies and
 * filters keystrokes in its field down to digits. On print it reads the configuration, picks the
 * printer model and validates the count with CopiasOSBranco. It then opens the job, writes one
 * sheet with the copy count set on the TTextPrint, and closes it.
 */
#include "impososbranco.h"

#include "impressaoordem.h"
#include "rotinas.h"
#include "dialogs.h"
#include "textprint.h"
#include "xppanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

const TFonte kNormal = Fonte::Normal;
const TFonte kNegrito = Fonte::Negrito;
const TFonte kNegritoItalico = Fonte::Negrito | Fonte::Italico;
const TFonte kNegritoComp12 = Fonte::Negrito | Fonte::Comp12;

QString sublinhado(int n) { return QString(n, QLatin1Char('_')); }
const QString kDataBranco = QStringLiteral("  /  /    ");

// A horizontal rule over columns de..ate, the full 80 columns by default.
void regua(TTextPrint& tp, int linha, int de = 1, int ate = 80) { tp.LinhaH(linha, de, ate, 0, false); }

// A label and its underscore field; labels of column 1 are right-aligned on
// it (so they start there), the others stand where they are put.
void campo(TTextPrint& tp, int linha, int colRotulo, const QString& rotulo, int colCampo, int tamanho)
{
    if (colRotulo == 1)
        tp.ImpD(linha, 1, rotulo, kNormal);
    else
        tp.ImpF(linha, colRotulo, rotulo, kNormal);
    tp.ImpF(linha, colCampo, sublinhado(tamanho), kNormal);
}

// Two label-and-field pairs: 40 underscores from column 11, 19 from 61.
void par(TTextPrint& tp, int linha, const QString& esquerda, const QString& direita)
{
    // The left field covers columns 11..50 and the right one 61..79, leaving 51..60 for the right
    // label at 52.
    campo(tp, linha, 1, esquerda, 11, 40);
    campo(tp, linha, 52, direita, 61, 19);
}

} // namespace

void ConfiguraTextPrintOSBranco(TTextPrint& tp)
{
    // Starts from the order printout's settings and overrides only these: no preview, accents
    // transliterated, an empty report title.
    ConfiguraTextPrintOrdem(tp);
    tp.OpcoesPreview.Preview = false;
    tp.OpcoesPreview.CaptionPreview = QStringLiteral("TextPrint Preview");
    tp.OpcoesPreview.PreviewZoom = 100;
    tp.Acentuacao = TAcento::Transliterate;
    tp.CaptionSetup = QStringLiteral("Ordem de Serviço");
    tp.TitulodoRelatorio.clear();
}

void ImprimeFolhaOSBranco(TTextPrint& tp, const DadosLinha& config)
{
    // First copy: heading, client and device blocks, budget and signature.
    tp.ImpC(1, 40, config.texto(QStringLiteral("NOMEMP")), kNegrito);
    tp.ImpC(2, 40, config.texto(QStringLiteral("NOMEFAN")), kNormal);
    tp.ImpF(2, 74, QStringLiteral("1ª Via"), kNormal);
    tp.ImpD(4, 1, QStringLiteral("Data Entrada:"), kNormal);
    tp.ImpF(4, 15, kDataBranco, kNormal);
    tp.ImpF(4, 34, QStringLiteral("Ordem:"), kNegritoItalico);
    tp.ImpF(4, 40, sublinhado(8), kNormal);
    tp.ImpF(4, 58, QStringLiteral("Data Saida:"), kNormal);
    tp.ImpF(4, 70, kDataBranco, kNormal);
    // Rows 5, 9 and 19..24 are rules; the budget gets row 19 from column 11, after its label, and
    // five full rules below it.
    regua(tp, 5);
    par(tp, 6, QStringLiteral("Cliente..:"), QStringLiteral("Telefone:"));
    par(tp, 7, QStringLiteral("Endereço.:"), QStringLiteral("Bairro..:"));
    campo(tp, 8, 1, QStringLiteral("CPF......:"), 11, 22);
    campo(tp, 8, 34, QStringLiteral("CEP..:"), 40, 11);
    campo(tp, 8, 52, QStringLiteral("Cidade..:"), 61, 19);
    regua(tp, 9);
    par(tp, 10, QStringLiteral("Aparelho.:"), QStringLiteral("Modelo..:"));
    par(tp, 11, QStringLiteral("Marca....:"), QStringLiteral("Serie...:"));
    par(tp, 12, QStringLiteral("Tecnico..:"), QStringLiteral("N/S.....:"));
    par(tp, 13, QStringLiteral("Defeito..:"), QStringLiteral("SSN.....:"));
    par(tp, 14, QStringLiteral("Solucao..:"), QStringLiteral("Status..:"));
    par(tp, 15, QStringLiteral("Emite NF.:"), QStringLiteral("No NF...:"));
    par(tp, 16, QStringLiteral("Venda....:"), QStringLiteral("Colmeia.:"));
    campo(tp, 17, 1, QStringLiteral("Obs......:"), 11, 70);
    tp.ImpD(18, 1, QStringLiteral("Orcamento:"), kNormal);
    regua(tp, 19, 11, 80);
    for (int l = 20; l <= 24; ++l)
        regua(tp, l);
    // The signature line spans columns 40..80, and its caption is centred on column 60, the middle
    // of that span.
    regua(tp, 26, 40, 80);
    tp.ImpC(28, 60, QStringLiteral("Assinatura do Cliente"), kNegritoComp12);
    // Rows 29..32 stay blank before the cut line at 33; the second copy starts at 36.
    folhaordem::ImprimeLinhaCorte(tp, 33);

    // Second copy: the shop's lines, order line, client and device blocks.
    folhaordem::ImprimeEmpresaSegundaVia(tp, 36, config);
    tp.ImpD(41, 1, QStringLiteral("Hora Emissao:"), kNormal);
    tp.ImpF(41, 28, QStringLiteral("Ordem de Servico:"), kNegritoItalico);
    tp.ImpC(41, 49, sublinhado(8), kNormal);
    tp.ImpF(41, 58, QStringLiteral("Data Entrada:"), kNormal);
    tp.ImpF(41, 71, kDataBranco, kNormal);
    regua(tp, 42);
    par(tp, 43, QStringLiteral("Cliente..:"), QStringLiteral("Telefone:"));
    par(tp, 44, QStringLiteral("Endereço.:"), QStringLiteral("Bairro..:"));
    regua(tp, 45);
    par(tp, 46, QStringLiteral("Aparelho.:"), QStringLiteral("Modelo..:"));
    par(tp, 47, QStringLiteral("Marca....:"), QStringLiteral("Serie...:"));
    campo(tp, 48, 1, QStringLiteral("Tecnico..:"), 11, 70);
    campo(tp, 49, 1, QStringLiteral("Defeito..:"), 11, 70);
    campo(tp, 50, 1, QStringLiteral("Solucao..:"), 11, 70);
    campo(tp, 51, 1, QStringLiteral("Obs......:"), 11, 70);
    for (int l = 53; l <= 56; ++l)
        regua(tp, l);
    // The messages take rows 58, 59, 61 and 62, below the rules of 53..56.
    folhaordem::ImprimeMensagens(tp, config, 58, 59, 61, 62);
}

std::optional<int> CopiasOSBranco(const QString& texto)
{
    // An empty field means one copy.
    if (texto.isEmpty())
        return 1;
    // Any non-digit, including a sign or a blank, refuses the text.
    for (const QChar c : texto) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    // Leading zeros do not count; what is left must fit the limit.
    qsizetype i = 0;
    while (i < texto.size() && texto.at(i) == QLatin1Char('0'))
        ++i;
    const QString digitos = texto.mid(i);
    if (digitos.isEmpty())
        return 1; // zero copies print one
    // More than three significant digits is refused before toInt, so long digit strings never
    // overflow: "0001000" leaves "1000" and fails here, while "007" gives 7.
    if (digitos.size() > 3)
        return std::nullopt;
    const int n = digitos.toInt();
    if (n > kMaxCopiasOSBranco)
        return std::nullopt;
    return n;
}

// ---------------------------------------------------------------- the form

TFrmOSbranco::TFrmOSbranco(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmOSbranco"));
    setWindowTitle(QStringLiteral("Impressão de Ordens em Branco"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(282, 171);

    // the body: a gradient panel without title
    auto* painel = new TxpPanel(this);
    painel->setObjectName(QStringLiteral("xpPanel1"));
    painel->setTitleShow(false);
    painel->setCaption(QString());
    painel->setGeometry(0, 0, 282, 171);

    Label1 = new QLabel(QStringLiteral("Informe Quantidades de Cópias"), painel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(40, 30, 210, 20);

    edQTD = new QLineEdit(painel);
    edQTD->setObjectName(QStringLiteral("edQTD"));
    edQTD->setGeometry(40, 56, 200, 24);
    edQTD->installEventFilter(this);

    btImprimir = new QPushButton(QStringLiteral("Imprimir"), painel);
    btImprimir->setObjectName(QStringLiteral("btImprimir"));
    btImprimir->setGeometry(90, 100, 100, 30);
    btImprimir->setAutoDefault(false);
    connect(btImprimir, &QPushButton::clicked, this, &TFrmOSbranco::btImprimirClick);

    TextPrint1 = new TTextPrint(this);
    TextPrint1->setObjectName(QStringLiteral("TextPrint1"));
    ConfiguraTextPrintOSBranco(*TextPrint1);
}

void TFrmOSbranco::showEvent(QShowEvent* event)
{
    // Centred on the desktop, whoever owns it.
    const QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    if (tela)
        move(tela->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

bool TFrmOSbranco::eventFilter(QObject* watched, QEvent* event)
{
    // edQTDKeyPress answers whether the key may reach the field, so a false answer is consumed
    // here.
    if (watched == edQTD && event->type() == QEvent::KeyPress)
        return !edQTDKeyPress(*static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool TFrmOSbranco::edQTDKeyPress(QKeyEvent& tecla)
{
    // Esc closes the form (and, like every key but digits, Backspace and
    // Enter, is swallowed with a beep); Enter prints.
    if (tecla.key() == Qt::Key_Escape) {
        reject();
        QApplication::beep();
        return false;
    }
    if (tecla.key() == Qt::Key_Return || tecla.key() == Qt::Key_Enter) {
        btImprimir->click();
        return false;
    }
    const QString texto = tecla.text();
    // Keys that carry no text, such as arrows and Home, pass through as well.
    if (texto.isEmpty() || tecla.key() == Qt::Key_Delete || tecla.key() == Qt::Key_Backspace
        || tecla.key() == Qt::Key_Tab || tecla.key() == Qt::Key_Backtab)
        return true; // moving and erasing keys type nothing
    const QChar c = texto.at(0);
    // A single digit passes; anything else, such as letters or the control characters of
    // shortcuts, is swallowed with a beep. The count is validated again when printing in any case.
    if (texto.size() == 1 && c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    QApplication::beep();
    return false;
}

void TFrmOSbranco::btImprimirClick()
{
    // The configuration supplies the printer model from IMPPADRAO and, later, the shop's lines on
    // the sheet. The model is chosen even if the count is then refused.
    const DadosLinha config = LeConfiguracao();
    EscolheModeloImpressora(*TextPrint1, config.texto(QStringLiteral("IMPPADRAO")));
    const std::optional<int> copias = CopiasOSBranco(edQTD->text());
    if (!copias) {
        Mensagem(QStringLiteral("Quantidade de cópias inválida, informe de 1 a %1 !!!").arg(kMaxCopiasOSBranco),
                 QStringLiteral("Atenção"), dlg::MB_ICONWARNING, this);
        FocaRecusado(edQTD);
        return;
    }
    // An empty or zero count prints one copy, and the field shows it.
    if (edQTD->text().count(QLatin1Char('0')) == edQTD->text().size())
        edQTD->setText(QStringLiteral("1"));
    // The sheet is written only once below; repeating it is left to the TTextPrint's copy count.
    TextPrint1->NumerodeCopias = *copias;
    if (!TextPrint1->Abrir())
        return; // another job is open: it is left alone
    ImprimeFolhaOSBranco(*TextPrint1, config);
    TextPrint1->Fechar();
}
