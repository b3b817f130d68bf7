#pragma once
// Device types (APARELHO): the list the order form offers in its device
// combos.  An order stores the chosen description, not the code, so a
// description is never longer than the order's APARELHO column.

#include "formcadastro.h"

// Characters of ORDEM.APARELHO, the longest description an order can hold.
inline constexpr int kTamanhoAparelhoOrdem = 25;

class TFrmAparelho : public FormCadastro {
    Q_OBJECT
public:
    explicit TFrmAparelho(QWidget* owner);

protected:
    QWidget* campoFoco(bool inclusao) override;
    bool verificaCampos() override;
    void depoisDeSalvar() override;
    Pergunta confirmacaoExclusao() override;

private:
    QLineEdit* edCodigo = nullptr;
    QLineEdit* edDescricao = nullptr;
};
