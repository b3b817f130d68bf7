/*
 * A modal dialog for the company list held in the settings file, shown read-only in MemEmpresa.
 * Incluir, Alterar and Excluir set tag_ to 1, 2 or 3 and open the code, name and path edits as
 * each mode needs. Enter in the code edit looks the company up in modes 2 and 3. Salvar adds or
 * changes a company, or in mode 3 goes back through the lookup that asks before deleting. Each
 * success ends in concluido(), which reloads the list. Each step that reads or writes builds its
 * own BancoIni and CadastroEmpresas, so nothing is cached between steps.
 */
#include "empresa.h"

#include "bmsxpbutton.h"
#include "bancoini.h"
#include "dialogs.h"
#include "digitacao.h"
#include "empresas.h"
#include "inifile.h"
#include "rotinas.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kAtencao = QStringLiteral("Atenção ! ! ! ");

} // namespace

// The edits start disabled with only the mode buttons active; the list is filled once montaTela
// has created MemEmpresa.
TFrmEmpresa::TFrmEmpresa(QWidget* owner) : QDialog(owner)
{
    montaTela();
    habilitaEntradas(false);
    modoNavegacao();
    listaEmpresas();
}

void TFrmEmpresa::montaTela()
{
    setObjectName(QStringLiteral("FrmEmpresa"));
    setWindowTitle(QStringLiteral("Cadastrar Empresa"));
    setModal(true);
    resize(364, 274);

    EdCodigo = new QLineEdit(this);
    EdCodigo->setObjectName(QStringLiteral("EdCodigo"));
    // Three characters fit the code that StrZero(..., 3) produces in BtnIncluirClick.
    EdCodigo->setMaxLength(3);
    MaiusculasAoDigitar(EdCodigo);
    EdNome = new QLineEdit(this);
    EdNome->setObjectName(QStringLiteral("EdNome"));
    EdNome->setMaxLength(30);
    MaiusculasAoDigitar(EdNome);
    // the path is kept as typed: file names are case-sensitive here
    EdCaminho = new QLineEdit(this);
    EdCaminho->setObjectName(QStringLiteral("EdCaminho"));
    BtnCaminho = new QToolButton(this);
    BtnCaminho->setObjectName(QStringLiteral("BtnCaminho"));
    BtnCaminho->setText(QStringLiteral("..."));
    connect(BtnCaminho, &QToolButton::clicked, this, &TFrmEmpresa::BtnCaminhoClick);
    // The form filters the three edits itself, so Enter follows the order in eventFilter instead
    // of reaching a default button.
    for (QLineEdit* e : {EdCodigo, EdNome, EdCaminho})
        e->installEventFilter(this);

    auto* grade = new QGridLayout;
    auto rotulo = [this](const QString& texto, QWidget* buddy) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(buddy);
        return l;
    };
    grade->addWidget(rotulo(QStringLiteral("Codigo"), EdCodigo), 0, 0);
    grade->addWidget(rotulo(QStringLiteral("Empresa"), EdNome), 0, 1);
    grade->addWidget(EdCodigo, 1, 0);
    grade->addWidget(EdNome, 1, 1, 1, 2);
    grade->addWidget(rotulo(QStringLiteral("Caminho Banco de Dados"), EdCaminho), 2, 0, 1, 3);
    grade->addWidget(EdCaminho, 3, 0, 1, 2);
    grade->addWidget(BtnCaminho, 3, 2);
    grade->setColumnStretch(1, 1);
    EdCodigo->setMaximumWidth(50);

    MemEmpresa = new QPlainTextEdit(this);
    MemEmpresa->setObjectName(QStringLiteral("MemEmpresa"));
    MemEmpresa->setReadOnly(true);
    MemEmpresa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemEmpresa->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto botao = [this](const char* nome, const QString& caption) {
        auto* b = new TBmsXPButton(caption, this);
        b->setObjectName(QString::fromLatin1(nome));
        // With autoDefault off, a focused button does not become the default and take Enter away
        // from the edits.
        b->setAutoDefault(false);
        return b;
    };
    BtnIncluir = botao("BtnIncluir", QStringLiteral("&Incluir"));
    BtnPesquisar = botao("BtnPesquisar", QStringLiteral("&Pesquisar"));
    BtnSalvar = botao("BtnSalvar", QStringLiteral("&Salvar"));
    BtnAlterar = botao("BtnAlterar", QStringLiteral("&Alterar"));
    BtnExcluir = botao("BtnExcluir", QStringLiteral("&Excluir"));
    BtnCancelar = botao("BtnCancelar", QStringLiteral("&Cancelar"));
    BtnSair = botao("BtnSair", QStringLiteral("&Sair"));
    BtnPesquisar->setEnabled(false); // the list is on the form already
    auto* botoes = new QGridLayout;
    const QList<QPushButton*> ordem = {BtnIncluir, BtnPesquisar, BtnSalvar, BtnAlterar,
                                       BtnExcluir, BtnCancelar, BtnSair};
    // Seven buttons in a grid four columns wide: Incluir through Alterar on the first row, then
    // Excluir, Cancelar and Sair.
    for (int i = 0; i < ordem.size(); ++i)
        botoes->addWidget(ordem[i], i / 4, i % 4);
    connect(BtnIncluir, &QPushButton::clicked, this, &TFrmEmpresa::BtnIncluirClick);
    connect(BtnSalvar, &QPushButton::clicked, this, &TFrmEmpresa::BtnSalvarClick);
    connect(BtnAlterar, &QPushButton::clicked, this, &TFrmEmpresa::BtnAlterarClick);
    connect(BtnExcluir, &QPushButton::clicked, this, &TFrmEmpresa::BtnExcluirClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmEmpresa::BtnCancelarClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::close);

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(grade);
    raiz->addWidget(MemEmpresa, 1);
    raiz->addLayout(botoes);
}

void TFrmEmpresa::listaEmpresas()
{
    // The list is rebuilt from the file every time, one line per entry from CadastroEmpresas.
    BancoIni ini;
    CadastroEmpresas cadastro(ini);
    MemEmpresa->setPlainText(cadastro.linhas().join(QLatin1Char('\n')));
}

void TFrmEmpresa::modoNavegacao()
{
    // BtnPesquisar is in neither mode's list, so it stays disabled.
    for (QPushButton* b : {BtnIncluir, BtnAlterar, BtnExcluir, BtnSair})
        b->setEnabled(true);
    BtnSalvar->setEnabled(false);
    BtnCancelar->setEnabled(false);
}

void TFrmEmpresa::modoEdicao()
{
    for (QPushButton* b : {BtnIncluir, BtnAlterar, BtnExcluir, BtnSair})
        b->setEnabled(false);
    BtnSalvar->setEnabled(true);
    BtnCancelar->setEnabled(true);
}

void TFrmEmpresa::habilitaEntradas(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(EdCodigo), static_cast<QWidget*>(EdNome),
                       static_cast<QWidget*>(EdCaminho), static_cast<QWidget*>(BtnCaminho)})
        w->setEnabled(on);
}

void TFrmEmpresa::limpaEntradas()
{
    EdCodigo->clear();
    EdNome->clear();
    EdCaminho->clear();
}

void TFrmEmpresa::recusa(const QString& texto, QWidget* campo)
{
    Mensagem(texto, kAtencao, 16, this);
    if (campo && campo->isEnabled())
        FocaRecusado(campo);
}

void TFrmEmpresa::BtnIncluirClick()
{
    // Mode 1 is inclusion: all inputs are opened and the code edit is preset to the next code.
    tag_ = 1;
    habilitaEntradas(true);
    limpaEntradas();
    modoEdicao();
    // the code that keeps the list without gaps
    BancoIni ini;
    EdCodigo->setText(StrZero(CadastroEmpresas(ini).proximoCodigo(), 3));
    // The suggested code is selected so that typing replaces it.
    EdCodigo->selectAll();
    EdCodigo->setFocus(Qt::OtherFocusReason);
}

void TFrmEmpresa::BtnAlterarClick()
{
    // Mode 2 opens only the code edit; once Enter finds the company, EdCodigoEnter opens the name
    // and path and locks the code.
    tag_ = 2;
    habilitaEntradas(false);
    EdCodigo->setEnabled(true);
    limpaEntradas();
    modoEdicao();
    EdCodigo->setFocus(Qt::OtherFocusReason);
}

void TFrmEmpresa::BtnExcluirClick()
{
    // Mode 3 opens only the code edit; Enter on it loads the company and goes straight to the
    // deletion question.
    tag_ = 3;
    habilitaEntradas(false);
    EdCodigo->setEnabled(true);
    limpaEntradas();
    modoEdicao();
    EdCodigo->setFocus(Qt::OtherFocusReason);
}

void TFrmEmpresa::EdCodigoEnter()
{
    if (tag_ == 1) {
        EdNome->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Outside modes 2 and 3, or with a blank code, Enter does nothing here.
    if ((tag_ != 2 && tag_ != 3) || EdCodigo->text().trimmed().isEmpty())
        return;
    BancoIni ini;
    const std::optional<EmpresaIni> emp = CadastroEmpresas(ini).le(EdCodigo->text());
    if (!emp) {
        // For an unknown code the message is shown and focus returns to the code edit, while the
        // mode stays the same.
        recusa(MensagemErroEmpresa(ErroEmpresa::NaoCadastrada, 0), EdCodigo);
        return;
    }
    EdNome->setText(emp->nome);
    EdCaminho->setText(emp->caminho);
    if (tag_ == 2) {
        // Disabling the code edit marks the company as loaded; BtnSalvarClick checks this to
        // decide whether to run the lookup first.
        EdCodigo->setEnabled(false);
        EdNome->setEnabled(true);
        EdCaminho->setEnabled(true);
        BtnCaminho->setEnabled(true);
        EdNome->setFocus(Qt::OtherFocusReason);
        return;
    }
    // In mode 3 the name and path only show what is about to be deleted.
    excluiEmpresa();
}

void TFrmEmpresa::excluiEmpresa()
{
    // Answering no leaves the form in mode 3 with the company still shown.
    if (!ConfirmaExclusao(QStringLiteral("Deseja Realmente Deletar Empresa"), QStringLiteral("Ordem de Serviço"), 36,
                          this))
        return;
    // Both a register error and an IniError keep the mode, so the user can correct the code or
    // cancel.
    try {
        BancoIni ini;
        const ErroEmpresa e = CadastroEmpresas(ini).exclui(EdCodigo->text());
        if (e != ErroEmpresa::Nenhum) {
            recusa(MensagemErroEmpresa(e, 0), EdCodigo);
            return;
        }
    } catch (const IniError& e) {
        recusa(e.message(), EdCodigo);
        return;
    }
    concluido();
}

// Every successful mode ends here: the inputs are cleared and closed, tag_ returns to 0 and the
// list shows the change.
void TFrmEmpresa::concluido()
{
    habilitaEntradas(false);
    limpaEntradas();
    modoNavegacao();
    tag_ = 0;
    listaEmpresas();
    FocaAposGravar(this);
}

void TFrmEmpresa::BtnSalvarClick()
{
    if (tag_ == 3) {
        EdCodigoEnter(); // deleting goes through its question
        return;
    }
    if (tag_ != 1 && tag_ != 2)
        return;
    // In mode 2 the code edit stays enabled until a company is loaded, so Salvar runs the lookup
    // instead of saving.
    if (tag_ == 2 && EdCodigo->isEnabled()) {
        EdCodigoEnter(); // the company is loaded first
        return;
    }
    BancoIni ini;
    CadastroEmpresas cadastro(ini);
    ErroEmpresa erro;
    try {
        erro = tag_ == 1 ? cadastro.inclui(EdCodigo->text(), EdNome->text(), EdCaminho->text())
                         : cadastro.altera(EdCodigo->text(), EdNome->text(), EdCaminho->text());
    } catch (const IniError& e) {
        // No field gets focus because the failure comes from the file, not from an input.
        recusa(e.message(), nullptr);
        return;
    }
    switch (erro) {
    case ErroEmpresa::Nenhum: concluido(); return;
    case ErroEmpresa::NomeVazio: recusa(MensagemErroEmpresa(erro, 0), EdNome); return;
    case ErroEmpresa::CaminhoVazio: recusa(MensagemErroEmpresa(erro, 0), EdCaminho); return;
    // The remaining errors concern the code; the next free code from the same register goes into
    // the message.
    default: recusa(MensagemErroEmpresa(erro, cadastro.proximoCodigo()), EdCodigo); return;
    }
}

void TFrmEmpresa::BtnCancelarClick()
{
    // Cancelling discards the typed text and goes back to browsing without touching the file.
    tag_ = 0;
    habilitaEntradas(false);
    limpaEntradas();
    modoNavegacao();
}

void TFrmEmpresa::BtnCaminhoClick()
{
    QFileDialog abreBanco(this, QStringLiteral("Banco de Dados"));
    abreBanco.setObjectName(QStringLiteral("AbreBanco"));
    // The Qt dialog is used instead of the platform's; AnyFile with AcceptOpen also accepts a file
    // name that does not exist yet.
    abreBanco.setOption(QFileDialog::DontUseNativeDialog);
    abreBanco.setAcceptMode(QFileDialog::AcceptOpen);
    abreBanco.setFileMode(QFileDialog::AnyFile);
    abreBanco.setNameFilter(QStringLiteral("Arquivo de Banco de Dados (*.FDB *.fdb)"));
    // A typed name without a suffix gets FDB added.
    abreBanco.setDefaultSuffix(QStringLiteral("FDB"));
    // A cancelled dialog leaves the path as it was.
    if (dlg::execModal(&abreBanco) != QDialog::Accepted || abreBanco.selectedFiles().isEmpty())
        return;
    EdCaminho->setText(abreBanco.selectedFiles().constFirst());
}

bool TFrmEmpresa::eventFilter(QObject* obj, QEvent* ev)
{
    // Enter is consumed in every filtered edit; from the name and path edits it moves focus EdNome
    // to EdCaminho to BtnSalvar.
    if (EhTeclaEnter(ev)) {
        if (obj == EdCodigo)
            EdCodigoEnter();
        else if (obj == EdNome)
            EdCaminho->setFocus(Qt::OtherFocusReason);
        else if (obj == EdCaminho)
            BtnSalvar->setFocus(Qt::OtherFocusReason);
        // Returning true keeps both the edit and the dialog from receiving the key.
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}

void TFrmEmpresa::keyPressEvent(QKeyEvent* e)
{
    // An Enter that reaches the dialog itself is swallowed, so QDialog neither presses a default
    // button nor accepts.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // Escape closes the dialog only while Sair is enabled, which is outside a pending
        // operation; during editing it is ignored and the typed data stays.
        if (BtnSair->isEnabled())
            reject();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
