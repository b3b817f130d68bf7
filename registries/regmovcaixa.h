#pragma once
// "Registra Movimento Caixa": the cash book of this terminal.  On showing it
// checks the terminal's register (closing one left open on an earlier day,
// offering the day's opening), lets the user enter receipts and payments,
// the manager delete them and search them, and closes the day.  The rules
// live in CaixaRegras; this form asks the questions and shows the results.

#include "caixaregras.h"

#include <QDialog>
#include <memory>
#include <optional>

class DataSet;
class QComboBox;
class CampoData;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TFrmRegMovCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRegMovCaixa(QWidget* owner = nullptr);
    ~TFrmRegMovCaixa() override;

    // All movements, in order of day and time; the one on display is the
    // current record.
    DataSet* movimentos() const { return CdsMovCaixa; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void criaComponentes();
    void FormCreate();
    void FormShow();
    void Verifica_Caixa();
    bool FechaCaixa();
    void BtnFecharCxaClick();
    void BtnIncluirClick();
    void BtnSalvarClick();
    void BtnCancelarClick();
    void BtnExcluirClick();
    void BtnPesquisaClick();

    void ModoEdicao();
    void ModoNavegacao();
    void RegraGerente();
    void SemCaixa();
    void MostraMovimento();
    void RecarregaMovimentos(const std::optional<MovimentoCaixa>& chave, int recNo);
    void AvisaTotais(const ResultadoTotais& res);
    void AvisaFalha(const QString& acao, const QString& detalhe);
    QDate DiaMovimento() const;
    std::optional<MovimentoCaixa> MovimentoAtual() const;

    DataSet* CdsMovCaixa = nullptr;
    std::unique_ptr<CaixaRegras> regras_;
    std::optional<RegistroCaixa> caixa_;
    bool editando_ = false;
    bool mostrado_ = false;

    CampoData* dtDataMov = nullptr;
    QGroupBox* rgTipo = nullptr;
    QRadioButton* rbRecebimento = nullptr;
    QRadioButton* rbPagamento = nullptr;
    QLineEdit* edValor = nullptr;
    QLineEdit* edHistorico = nullptr;
    QComboBox* cbForma = nullptr;
    QPushButton* BtnPesquisa = nullptr;
    QPushButton* BtnIncluir = nullptr;
    QPushButton* BtnSalvar = nullptr;
    QPushButton* BtnCancelar = nullptr;
    QPushButton* BtnExcluir = nullptr;
    QPushButton* BtnSair = nullptr;
    QPushButton* BtnFecharCxa = nullptr;
    QToolButton* SbPrimeiro = nullptr;
    QToolButton* SbAnterior = nullptr;
    QToolButton* SbProximo = nullptr;
    QToolButton* SbUltimo = nullptr;
};
