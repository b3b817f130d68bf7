#pragma once
// Clients (CLIENTE): the registry with the document checks.  Leaving the
// CPF/CNPJ edit checks the check digits and that no other client has the
// same number; leaving the postal code formats it; leaving the state
// registration checks it for the state chosen on the form and formats it.
// These checks warn and refocus; Salvar tests only the required fields.
//
// Hand-over: created with Parametro holding a client code, the form shows
// that client; after a save, a non-empty Parametro receives the saved
// client's code.

#include "formcadastro.h"

class QComboBox;

// The state list of the form: the 27 states, sorted.
const QStringList& EstadosCliente();

class TFrmCliente : public FormCadastro {
    Q_OBJECT
public:
    explicit TFrmCliente(QWidget* owner);

    // The checks, as when their edit is left.
    void EdCPFExit();
    void EdCEPExit();
    void EdInscricaoExit();

protected:    void entrouEdicao(bool inclusao) override;
    QWidget* campoFoco(bool inclusao) override;
    bool verificaCampos() override;
    void depoisDeSalvar() override;
    Pergunta confirmacaoExclusao() override;
    void antesDeExcluir(Transaction& tr, const QString& chave) override;
    bool temPesquisa() const override { return true; }
    QString pesquisa() override;

private:
    void montaTela();
    Conferencia ConfereCPF(const QString& texto);
    Conferencia ConfereCEP(const QString& texto);
    Conferencia ConfereInscricao(const QString& texto);

    QLineEdit* EdCodCli = nullptr;
    QLineEdit* EdNomCli = nullptr;
    QLineEdit* EdEndereco = nullptr;
    QLineEdit* EdBairro = nullptr;
    QLineEdit* EdCidade = nullptr;
    QComboBox* DBCBEstado = nullptr;
    QLineEdit* EdCEP = nullptr;
    QComboBox* CbPessoa = nullptr;
    QLineEdit* EdCPF = nullptr;
    QLineEdit* EdInscricao = nullptr;
    QLineEdit* EdTel1 = nullptr;
    QLineEdit* EdTel2 = nullptr;
    QLineEdit* EdTel3 = nullptr;
    QLineEdit* EdFantasia = nullptr;
    QLineEdit* EdContato = nullptr;
    QLineEdit* EdNascimento = nullptr;
    QLineEdit* EdUltima = nullptr;
};
