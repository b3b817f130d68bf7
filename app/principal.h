#pragma once
// The main window: menus, status bar, the start-up that reads the settings
// file and opens the database, and the login that follows its first showing.

#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class DataSet;

class TFrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmPrincipal(QWidget* parent = nullptr);
    ~TFrmPrincipal() override;

    // Reads the settings file (writing its defaults when needed) and opens
    // the connection.  Throws DbError/IniError: the caller shows the message
    // and ends the program.  When the database cannot be opened but the
    // settings file lists companies, the failure is shown and the connection
    // stays closed: the login then starts at the company choice.
    void FormCreate();
    // First showing: the login, then the user's name, terminal and database
    // in the status bar and the menus by user type.
    void FormShow();
    // Runs the login with `tag` (0 start-up, 1 user/company switch) and takes
    // its result into use.
    void ExecutaLogin(int tag);
    // Applies TipoLogin/Retorno after a login: user type, name, status bar and
    // the items only a manager sees.
    void AplicaLogin();
    // Shows or hides the menu items by the forms available and the user type.
    void AtualizaMenus();

    QString textoPainel(int painel) const;
    QAction* item(const QString& nome) const;

    // How the login is run; the default (no login form available) logs the
    // first-run manager in.
    static void setLogin(std::function<void(QWidget* owner, int tag)> login);

    // Asks before closing; "Sair" ends without asking.
    void Sair();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    struct ItemMenu {
        QString nome;
        QString classe;    // form opened ("" none)
        QString operacao;  // report code logged before opening ("" none)
    };
    QAction* criaItem(QMenu* menu, const ItemMenu& def, const QString& caption);
    void abre(const ItemMenu& def);

    QLabel* painel0_ = nullptr;
    QLabel* painel1_ = nullptr;
    QList<ItemMenu> itens_;
    bool mostrado_ = false;
    bool saindo_ = false;
    DataSet* cdsConfig_ = nullptr;
};

extern TFrmPrincipal* FrmPrincipal;
