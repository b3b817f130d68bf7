#pragma once
// Products (PRODUTO): the registry with the pricing rules.  Leaving the
// cost, the margin or the cash price works out the others and the four price
// levels (see precoproduto.h); the code is typed by the user and may be
// changed while altering, after a question; the stock quantity is read-only
// until "Altera Quantidade"; the photo is copied into the pictures folder
// (see fotoproduto.h).  The form writes no audit rows, and it refuses to
// close over a product being entered or altered.

#include "formcadastro.h"
#include "precoproduto.h"

class PainelFoto;

class TFrmProduto : public FormCadastro {
    Q_OBJECT
public:
    explicit TFrmProduto(QWidget* owner);

    const RegrasPreco& regras() const { return regras_; }
    PainelFoto* foto() const { return Panel1; }

    // Leaving the cost, margin and cash-price edits.
    void EdCustoExit();
    void EdLucroExit();
    void EdVistaExit();
    void BtnImagemClick();
    void BtnApagarClick();
    void BtnQuantidadeClick();

    void HabilitaCampos() override;
    void DesabilitaCampos() override;
    void LimpaCampos() override;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void entrouEdicao(bool inclusao) override;
    QWidget* campoFoco(bool inclusao) override;
    bool verificaCampos() override;
    void gravacaoRecusada() override;
    void modoAplicado(ModoCadastro modo) override;
    Pergunta confirmacaoExclusao() override;
    bool temPesquisa() const override { return true; }
    QString pesquisa() override;

private:
    enum class Saida { Custo, Margem, Preco };
    void montaTela();
    void leConfiguracao();
    void recalcula(Saida saida);
    void mostraFoto();
    QList<QWidget*> camposEditaveis() const;

    RegrasPreco regras_;
    QString codigoAntigo_; // the code shown when Alterar was pressed

    QLineEdit* EdCodigo = nullptr;
    QLineEdit* EdDescricao = nullptr;
    QLineEdit* EdUnidade = nullptr;
    QLineEdit* EdQuantidade = nullptr;
    QLineEdit* EdMinimo = nullptr;
    QComboBox* CbNovo = nullptr;
    QLineEdit* EdCusto = nullptr;
    QLineEdit* EdLucro = nullptr;
    QLineEdit* EdVista = nullptr;
    QLineEdit* EdValor[4] = {};
    QLabel* Valor[4] = {};
    QLineEdit* EdPromocao = nullptr;
    PainelFoto* Panel1 = nullptr;
    QPushButton* BtnImagem = nullptr;
    QPushButton* BtnApagar = nullptr;
    QPushButton* BtnQuantidade = nullptr;
};
