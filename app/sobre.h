#pragma once
// The about box: product title, author, support contacts, the program's
// version and a link to the product's web site.

#include <QDialog>

class QLabel;

// The program's version, as the build gives it ("1.0.0").
QString VersaoSistema();

// Contacts shown in the about box.
inline const QString kSiteSistema = QStringLiteral("https://www.ordemservico.example/");
inline const QString kTelefoneSuporte = QStringLiteral("(11) 4000-0000");
inline const QString kEmailSuporte = QStringLiteral("suporte@ordemservico.example");
inline const QString kEmailContato = QStringLiteral("contato@ordemservico.example");

class TFrmSobre : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSobre(QWidget* owner);

    // Asks the desktop to open the web site in the default browser.
    void Label4Click();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QLabel* Label4 = nullptr;
};
