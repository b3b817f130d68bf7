#pragma once
// The configuration form: the one CONFIGURACAO row with the company's data,
// the printed messages, the price levels, the order panel type, the print
// layout and the SIM/NAO switches read by the other forms.

#include "databinder.h"

#include <QDialog>
#include <QGroupBox>

struct RegraValor;
// A price level's percentage as typed: above -100 (a level is the cash price
// plus the price times the percentage over 100, so it may lie below it).
Conferencia ConferePercentualNivel(const QString& texto, const RegraValor& regra);

class DataSet;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// A radio group with the items "Sim" and "Não" side by side; item 0 is
// "Sim", -1 none.
class GrupoSimNao : public QGroupBox {
    Q_OBJECT
public:
    GrupoSimNao(const QString& titulo, QWidget* parent);
    int itemIndex() const;
    void setItemIndex(int i);
    // "SIM" for item 0, "NAO" otherwise, and back.
    QString valor() const { return itemIndex() == 0 ? QStringLiteral("SIM") : QStringLiteral("NAO"); }
    void setValor(const QString& v) { setItemIndex(v == QLatin1String("SIM") ? 0 : 1); }

private:
    QRadioButton* sim_;
    QRadioButton* nao_;
};

class TFrmConfig : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when the configuration cannot be read.
    explicit TFrmConfig(QWidget* owner);
    ~TFrmConfig() override;

    int Tag() const { return tag_; }

    void BtnIncluirClick();
    void BtnAlterarClick();
    void BtnGravarClick();
    void BtnCancelarClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void montaTela();
    void mostraLinha();
    void habilita(bool on);
    void modoNavegacao();
    void modoEdicao();
    bool faltaCampo(QLineEdit* campo, const QString& texto, const QString& caption);

    int tag_ = 0;
    DataSet* CdsConfigura = nullptr;
    DataBinder* binder_ = nullptr;

    QTabWidget* PgConfig = nullptr;
    QWidget* TsConfiguracoes = nullptr;
    QWidget* TsEmpresa = nullptr;
    QComboBox* CbEstado = nullptr;
    QComboBox* CbImp = nullptr;
    GrupoSimNao* RgCpf = nullptr;
    GrupoSimNao* RgValInst = nullptr;
    GrupoSimNao* RgCusto = nullptr;
    GrupoSimNao* RgMinimo = nullptr;
    GrupoSimNao* rgOriginal = nullptr;
    QLineEdit* EdForm = nullptr;
    QLineEdit* EdTipo = nullptr;
    QLineEdit* EdEmpresa = nullptr;
    QLineEdit* EdFantasia = nullptr;
    QLineEdit* EdEndereco = nullptr;
    QLineEdit* EdBairro = nullptr;
    QLineEdit* EdCidade = nullptr;
    QComboBox* DBCBEstado = nullptr;
    QLineEdit* EdTel01 = nullptr;
    QLineEdit* EdTel02 = nullptr;
    QLineEdit* EdInsEst = nullptr;
    QLineEdit* EdCnpjCpf = nullptr;
    QComboBox* CbPessoa = nullptr;
    QList<QWidget*> campos_; // every control enabled by Incluir/Alterar
    QPushButton* BtnIncluir = nullptr;
    QPushButton* BtnAlterar = nullptr;
    QPushButton* BtnCancelar = nullptr;
    QPushButton* BtnGravar = nullptr;
    QPushButton* BtnSair = nullptr;
};
