#pragma once
// Technicians (TECNICO): the names the order form offers.  A new
// technician's code is this terminal's reserved code for table 3, so that
// several workstations can enter technicians at once; the reservation is
// released when the row is saved.

#include "formcadastro.h"

inline constexpr int kTabelaTecnico = 3; // TECNICO in CONTROLE_COD / COD_RES_TERMINAL

class TFrmTecnico : public FormCadastro {
    Q_OBJECT
public:
    explicit TFrmTecnico(QWidget* owner);

protected:
    QWidget* campoFoco(bool inclusao) override;
    bool verificaCampos() override;
    Pergunta confirmacaoExclusao() override;
    bool temPesquisa() const override { return true; }
    QString pesquisa() override;

private:
    QLineEdit* EdCodigo = nullptr;
    QLineEdit* EdTecnico = nullptr;
};
